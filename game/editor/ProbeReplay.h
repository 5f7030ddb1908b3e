#pragma once
// Plays a prover's probe again in the play scene, for the author to watch: its pointer inputs
// fed at the frames of the probe's own run, counted from the play scene's first frame (the run
// makes its level in its first frame too). Rides on a test-play the editor starts; records
// nothing. Main thread only.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "game/editor/LevelProver.h"

class ProbeReplay : public pel::Component {
 public:
  std::vector<LevelProver::Op> ops;

  bool finished() const { return next_ >= ops.size(); }

  static void Reflect(pel::Fields<ProbeReplay>&) {}
  void Update() override;

 private:
  int frame_ = 0;
  std::size_t next_ = 0;
};
