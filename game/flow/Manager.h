#pragma once
// Runs one level in the play scene (scene 1): creates the level and its world background from
// the templates picked in the menu, collects the level's finish zones and answers whether the
// level is complete; then celebrates, raises the stored progress and shows the level-complete
// panel. Handles the play scene's buttons (next, home, retry, skip, hints, rating) and owns the
// ink bar and the notification line that drawn shapes use. A fresh Manager comes with every
// load of the play scene. Main thread only.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "engine/ui/LocalizationPhrase.h"
#include "engine/ui/LocalizationToken.h"
#include "game/hints/HintHost.h"

namespace pel {
class Text;
class Image;
class LocalizedText;
}  // namespace pel
class Globals;
class FinishTrigger;

class Manager : public pel::Component, public HintHost {
 public:
  // The registered instance; null when no play scene runs.
  static Manager* Instance();

  pel::Handle<pel::Text> notificationText;   // authored: the notification line
  int levelCounter = 0;                      // levelIndex of the level played
  pel::Handle<Globals> globals;              // taken at start
  pel::Handle<pel::GameObject> barGroup;     // authored: the ink bar
  pel::Handle<pel::Image> barFill;           // authored: its fill, 0..1
  pel::Handle<pel::GameObject> afterGameUI;  // authored: the level-complete panel
  pel::Handle<pel::GameObject> winDim;       // authored; may be absent: the world dim under the confetti
  // Over the level-complete card for cardShieldSeconds after the win, so a finger still drawing
  // where Next pops up does not leave the level before the win is seen.
  pel::Handle<pel::GameObject> cardShield;                    // authored; may be absent
  float cardShieldSeconds = 0.8f;                             // authored
  std::vector<pel::Handle<FinishTrigger>> finalTriggersList;  // collected at start
  bool gamesHasFinished = false;
  pel::Prefab celebrationParticlesPrefab;            // authored: one confetti burst
  std::vector<pel::Prefab> worldList;                // authored: one background per world
  pel::LocalizationToken levelNumberToken;           // authored
  pel::LocalizationPhrase cantCollidePhrase;         // authored
  pel::LocalizationPhrase redZonePhrase;             // authored
  pel::LocalizationPhrase tooShortPhrase;            // authored: a stroke too short to keep
  pel::LocalizationPhrase outOfInkPhrase;            // authored: the ink ran out mid-stroke
  pel::LocalizationPhrase flatLinePhrase;            // authored: a stroke that encloses no area
  pel::LocalizationPhrase noVideoPhrase;             // authored: a hint chosen with no video ready
  pel::LocalizationPhrase offTheDotsPhrase;          // authored: a traced stroke left the hint's dots
  pel::Handle<pel::GameObject> hintPanel;            // authored
  pel::Handle<pel::GameObject> hintbarGroup;         // authored; may be absent
  pel::Handle<pel::Image> hintBarFill;               // authored
  pel::Handle<pel::GameObject> hintItem;             // authored: the hint button
  pel::LocalizationToken hintCountDown;              // authored
  pel::Handle<pel::LocalizedText> hintCountDownTxt;  // authored
  pel::Handle<pel::GameObject> promptPanel;          // authored; may be absent
  pel::Handle<pel::GameObject> scorePanel;           // authored
  pel::Handle<pel::GameObject> score2Panel;          // authored
  // Shown for worldCompleteSeconds when Next leaves the last level of a world; may be absent.
  pel::Handle<pel::GameObject> worldCompletePanel;     // authored
  pel::Handle<pel::GameObject> worldCompleteNextLine;  // authored: names the world that follows
  pel::Handle<pel::GameObject> worldCompleteLastLine;  // authored: after the very last level
  pel::LocalizationToken worldNumberToken;             // authored: the world just completed
  pel::LocalizationToken nextWorldNumberToken;         // authored
  float worldCompleteSeconds = 1.8f;                   // authored

  static constexpr int kLevelsPerWorld = 16;

  static void Reflect(pel::Fields<Manager>& f);

  // True when every collected zone is full (and for a level without zones).
  bool CheckIfLevelComplete() const;
  // The completion sequence; runs once per play scene, later calls return at once.
  void LevelComplete();

  // Ink bar, driven by the shape being drawn.
  void ShowBar(pel::Color newColor);
  void HideBar();
  void UpdateDrawBar(float currentDrawCounter);
  // Shows message on the notification line and replays its animation from the start.
  void ShowANotificationMessage(const pel::LocalizationPhrase& message);

  // Hint displays, and the drawn shapes as the hint manager drives them.
  int HintLevelIndex() const override;
  std::string HintStageKey() const override;  // "user:NAME" for a level the player made
  const std::vector<std::shared_ptr<const pel::Template>>* HintStageTemplates() const override;
  bool HintLevelFinished() const override { return gamesHasFinished; }
  void HintBarGroup(bool isShow) override;
  void HintItemIsShow(bool isShow) override;
  void SetHintCountDown(int value) override;
  void SetLineState(HintLines lines) override;
  void HintNoVideo() override;
  void ChangeFaceOrderLayer(pel::GameObject* object, int layer) override;
  void ChangeLineOrderLayer(pel::GameObject* object, int layer) override;

  // Bound to the play scene's buttons (and the desktop keys).
  void GoToNextLevel();
  void Restart();  // home
  void Reset();    // retry
  // Removes the player's newest shape still in the level, as a tap on it would; nothing once
  // the level is complete. Hint shapes are never the player's. No retry, no ad.
  void Undo();
  void SkipLevel();
  // Opens the accessibility panel.
  void OpenAccessPanel();
  void HintOnClick(bool isActive);
  void HintOnClick(int index);
  void LikeOnClick();
  void OpenScorePanel(bool isActive);
  void OpenScore2Panel(bool isActive);
  void OpenScoreURL();
  // Test-play of the level editor only: back to the editor scene (Escape and E do the same).
  void BackToEditor();
  bool IsTestPlay() const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ReserveBannerRows();
  void CreateALevel();
  void FindALlFinalTriggers();
  void SetTheWorld();
  void CheckIfNewProgressObtained();
  pel::Routine CreateConfettiCelebration();
  pel::Routine LowerCardShield();
  // What Next does once any world-complete moment is over.
  void LeaveForNextLevel();
  pel::Routine WorldCompleteThenNext();

  void ShowLevelTips();
  bool leaving_ = false;  // Next was pressed: a second press (or key) does nothing
  bool inkBarShown_ = false;
  bool hintRowsShown_ = false;
  static inline pel::Handle<Manager> instance;
};
