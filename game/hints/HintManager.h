#pragma once
// The two hints of a level, each unlocked by a rewarded video. Hint 1 shows the stage's
// solution shapes for a while (a draining bar and a whole-second countdown) with the player's
// own shapes hidden; hint 2 removes the player's shapes and offers the solution outlines one at
// a time as dotted outlines to trace: lifting the finger turns the outline into the solid
// solution shape and presents the next. The manager lives for the whole run; the objects it
// makes belong to the play scene (under "Hints") and die with it. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/hints/HintHost.h"
#include "monetization/AdLocation.h"
#include "services/Singleton.h"

namespace pel {
class GameObject;
class Image;
}  // namespace pel
class TimerHandler;
struct HintConfig;

enum class HINTSTATE { None = 0, Enter_State = 1, Hint_State = 2, Finish_State = 3 };
enum class HintCreateType { None = 0, Hint_One = 1, Hint_Two = 2 };

class HintManager : public Singleton<HintManager> {
 public:
  pel::Handle<pel::GameObject> hintParent;
  std::map<std::string, std::vector<pel::Handle<pel::GameObject>>> hintLinDictionary;
  std::shared_ptr<TimerHandler> _hintTimeHandeler;
  pel::Handle<pel::Image> hintFill;
  HintCreateType type = HintCreateType::None;

  // The play scene that hints show in; a component that is also a HintHost. Set by the play
  // scene when it starts; without one, hints make their objects but drive no displays.
  void SetHost(pel::Component* host) { host_ = host; }
  // The host's level has been won (false without a host).
  bool LevelFinished() const;

  HINTSTATE Hintstate() const { return _hintState; }
  // True while hint 2 waits for (or is solidifying) a traced outline.
  bool IsHintState() const { return _hintState == HINTSTATE::Enter_State || _hintState == HINTSTATE::Hint_State; }
  const std::string& CurLevelIndex() const { return _curLevelIndex; }
  int Index() const { return _index; }

  // True when the current stage has at least one solution template, so a hint can show
  // something; the play scene offers no hint (and asks for no video) otherwise.
  bool HasStageHint() const;

  // Played from the hint panel: a rewarded video first; the hint starts only when it was earned.
  void Hint1OnClick(pel::Image* fill);
  void Hint2OnClick();
  // Ends any hint: a running hint 1 ends at the next tick, every hint object of the stage is
  // destroyed and hint 2 stops.
  void ResetHint();
  // A running hint 1 ends at the next timer tick.
  void ClearHintTimeHandeler();
  // Destroys the stage's hint objects, unless createType names a hint that was not the last made
  // (None stands for any).
  void ClearHintPrefab(HintCreateType createType);
  void FinishHint();
  void SetState(HINTSTATE state);

  // Instantiates the stage's solution shapes as they are (hint 1, and the debug tools).
  void CreatHintPrefab();
  // Instantiates the stage's solution shapes as inactive dotted outlines (hint 2).
  void CreatHintDottedLine();
  // Solidified hint shapes keep their polygon collider only where the level's hint settings say.
  void SetColliderEnable(pel::GameObject* hint, int index);

  // p(i) pushed by d along the right-hand normal of its outgoing edge (outward for a
  // counter-clockwise outline); a zero-length edge leaves its point where it is.
  static std::vector<pel::Vec2> ScalePath(float d, const std::vector<pel::Vec2>& points);

  static constexpr const char* _hintTag = "hint";
  static constexpr const char* _shapeTag = "shape";

 private:
  friend class Singleton<HintManager>;
  HintManager() = default;

  // A rewarded video for location; granted runs when it was watched to its reward.
  void AskForReward(AdLocation location, void (HintManager::*granted)());
  void Hint1Granted();
  void Hint2Granted();
  void Hint1Ended();
  void UpdateHintFill(float elapsed);
  void UpdateState();
  void EnterHint();
  void UpdateHint();
  void SetBoxCollider(pel::GameObject* hint, bool isTrigger);
  // Stage key, "Hints" parent and the stage's (possibly new, empty) list, and its templates
  // (the host's own, else the stage hint table's); false when it has neither.
  bool PrepareStage(std::string& key, std::vector<std::shared_ptr<const pel::Template>>& templates);
  pel::GameObject* HintAt(int index);

  HintHost* Host() const;
  std::string StageKey() const;
  int LevelIndex() const;
  // The level's hint settings, or null when GameConfig has none for it.
  HintConfig* LevelHintConfig() const;

  pel::Handle<pel::Component> host_;
  std::string _curLevelIndex;
  int _index = 0;
  HINTSTATE _hintState = HINTSTATE::None;
};
