#pragma once
// Rides along a test-play of the level editor (made in the play scene when it loads) and writes
// down the author's play as a player's input would replay it: each stroke as the outline its
// pointer went through, each press that hardly moves as a tap, and each pause longer than a
// moment between them as a wait. When the level is won, that play becomes the level's solution
// (its hint as well); a play that is not won changes nothing. Main thread only.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "game/editor/UserLevel.h"

class TestPlayRecorder : public pel::Component {
 public:
  static constexpr float kTapTravel = 0.15f;  // world units a press may move and stay a tap
  static constexpr float kMinSample = 0.02f;  // closer pointer samples are one point
  static constexpr float kMinWait = 0.3f;     // shorter pauses are not written down

  const std::vector<SolutionStep>& steps() const { return steps_; }
  bool finished() const { return finished_; }

  static void Reflect(pel::Fields<TestPlayRecorder>&) {}
  void Update() override;

 private:
  std::vector<SolutionStep> steps_;
  std::vector<LevelPoint> stroke_;
  bool pressing_ = false;
  bool finished_ = false;
  double lastActionEnd_ = -1;
};
