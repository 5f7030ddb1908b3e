/*
 * Feeds a probe's pointer operations back into the input, each once its frame has come, turned
 * from world units to screen points through the main camera.
 */
#include "game/editor/ProbeReplay.h"

#include "engine/core/Input.h"
#include "engine/render/Camera.h"

// Frames count even while there is no camera; operations that fell due meanwhile are then fed
// together, in order.
void ProbeReplay::Update() {
  ++frame_;
  pel::Camera* camera = pel::Camera::main();
  if (!camera) return;
  while (next_ < ops.size() && ops[next_].frame <= frame_) {
    const LevelProver::Op& op = ops[next_++];
    const pel::Vec2 at = camera->WorldToScreenPoint(pel::Vec2{op.x, op.y});
    switch (op.kind) {
      case LevelProver::Op::Kind::Down: pel::Input::Press(at); break;
      case LevelProver::Op::Kind::Move: pel::Input::Move(at); break;
      case LevelProver::Op::Kind::Up: pel::Input::Release(at); break;
    }
  }
}
