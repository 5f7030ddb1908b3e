#pragma once
// The menu's falling blocks: a spawner that drops a copy of the next block template (from the
// main block table's entry "0", used in turn) every GetCreateBlockTime seconds at height
// GetCreateBlockHight under a "Blocks" object made on demand, drawn behind the menu. Also makes
// the vanish effect that a block bursts into. One instance per run; the spawner's timer runs in
// the timer service. Main thread only.
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/hints/StageHintConfig.h"
#include "services/Singleton.h"

class TimerHandler;
namespace pel {
class MeshRenderer;
class ParticleSystem;
}  // namespace pel

namespace Pelmora {

class BlockManager : public Singleton<BlockManager> {
 public:
  static constexpr const char* kBlocksParentName = "Blocks";
  static constexpr const char* kBlockTableKey = "0";

  // Starts the spawner unless one runs. Without block data under "0" nothing starts, and the
  // next Begin tries again.
  void Begin();
  // Stops the spawner; the blocks already falling carry on.
  void Exit();
  // Held (reduced motion): no block falls, and a Begin waits until the hold is let go.
  void SetHeld(bool held);
  // A new vanish effect under the blocks' parent, emitting from blockItem's mesh; null (logged)
  // when the effect template is missing.
  pel::ParticleSystem* CreateVanishPrefab(pel::MeshRenderer* blockItem);

  bool IsRunning() const { return _handler != nullptr; }
  pel::GameObject* BlocksParent() const { return blocksParent.get(); }

 private:
  void StopSpawner();
  bool wanted_ = false;
  bool held_ = false;
  friend class Singleton<BlockManager>;
  BlockManager() = default;
  void CreateBlock();
  void SpawnStep();
  pel::GameObject* EnsureBlocksParent();

  pel::Handle<pel::GameObject> blocksParent;
  std::shared_ptr<TimerHandler> _handler;
  StageHintConfig config_;
  int index_ = 0;
};

}  // namespace Pelmora
