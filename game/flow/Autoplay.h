#pragma once
// The self-playing demo (pelmora --autoplay), and the check that every level can be won. It
// rides on the persistent Globals object. For each level it plays the steps of its solution
// (Levels/Solutions): it draws the outlines of the level's stage hint templates with the pointer
// one sample per frame as a finger would, taps where a shape must be removed and waits where
// the level needs time; then it waits for the level to complete, taps Next on the
// level-complete panel and goes on, closing every full-screen ad as soon as its close button
// shows. It stops after the last level (the game returns to the menu; a headless run then
// quits) or when a level does not complete within the time allowed (logged as an error; a
// headless run then quits with a failure status, so a script can tell a level cannot be won).
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

class Manager;

class Autoplay : public pel::Component {
 public:
  struct LevelRun {
    int levelIndex = 0;
    bool completed = false;
    double seconds = 0;  // game time from the level's start to its completion (or giving up)
  };

  // Game seconds a level may take before the demo gives up.
  double levelTimeLimit = 30;
  // Path of the Next button of the level-complete panel in the play scene.
  std::string nextButtonPath = "Canvas/AfterGameUI/Next";
  // Path of the close button of a full-screen ad; tapped as soon as it shows.
  std::string adCloseButtonPath = "AdOverlay/Close";
  // The menu's Play button and the privacy panel's Continue.
  std::string playButtonPath = "Canvas/Menu/PlayButton";
  std::string privacyContinuePath = "Canvas/PrivacyPanel/Card/Continue";

  const std::vector<LevelRun>& runs() const { return runs_; }
  bool finished() const { return finished_; }

  void Start() override;

  // The outlines of a level's solution, in world units, in drawing order.
  static std::vector<std::vector<pel::Vec2>> SolutionOutlines(int levelIndex);

  // One step of a level's solution (resource Levels/Solutions): draw outline `outline` (0-based
  // into SolutionOutlines), tap `point` (world units), or wait `seconds`.
  struct Step {
    enum class Kind { Draw, Tap, Wait } kind = Kind::Draw;
    int outline = 0;
    pel::Vec2 point;
    double seconds = 0;
  };
  // The level's steps; without an entry there, every outline drawn in turn.
  static std::vector<Step> SolutionSteps(int levelIndex);

 private:
  pel::Routine Play();
  pel::Routine CloseAds();
  // Taps through the first-run panels as a player would: the privacy terms, the compliance
  // registration page (closed without filling it in) and the compliance tips.
  pel::Routine PassPanels();
  // Without a level asked for, the demo starts in the menu and presses Play once the
  // compliance login has let it play.
  pel::Routine FromMenu();
  void Fail();
  pel::Handle<Manager> current_;  // the play scene's Manager of the level being played
  std::vector<LevelRun> runs_;
  bool finished_ = false;
};
