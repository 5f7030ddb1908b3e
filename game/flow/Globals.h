#pragma once
// What the game keeps across scene loads: the level being played, the level templates in play
// order and two debug switches. Lives on the menu scene's "Globals" object; the first instance
// marks its object to survive scene loads and starts the game's services (GameEntry::Init).
// Copies that come with later loads of the menu scene destroy their object at once.
// It also reads the launch requests of the command line (open a level, play by itself).
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "game/flow/LevelStart.h"

class Globals : public pel::Component {
 public:
  // The live instance; null before the menu scene has loaded for the first time.
  static Globals* Instance();

  int levelIndex = 0;                   // 0-based; the player counts levelIndex + 1
  std::vector<pel::Prefab> levelsList;  // level templates in play order (authored)
  // A level the player made, when one is played (LevelStart::BeginUserLevel); empty otherwise.
  std::string userLevelName;
  std::shared_ptr<const pel::Template> userLevel;
  float userLevelInk = 10;                                           // each stroke's ink in it
  std::vector<std::shared_ptr<const pel::Template>> userLevelHints;  // its hint shapes
  LevelEntry userLevelEntry = LevelEntry::UserLevel;                 // the way it was opened (a retry keeps it)
  bool IsUserLevel() const { return userLevel != nullptr; }
  bool IsInfinityInk = false;      // drawing spends no ink
  bool IsCustomsDecision = false;  // finish zones never complete a level

  static constexpr const char* kProgressKey = "game01";

  // The stored progress (kProgressKey, the number of levels completed in order) kept inside the
  // levels that exist: 0 to levelsList.size(). A value outside that range is logged as a
  // warning naming the key and the value; below zero counts as no progress.
  int StoredProgress() const;
  // The level Play opens: the first one not completed, or the first when all are.
  int PlayLevelIndex() const;

  static void Reflect(pel::Fields<Globals>& f);

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline pel::Handle<Globals> instance;
};
