#pragma once
// A falling menu block: GetBlockVanishTime seconds after its first frame it hides and bursts
// into the vanish effect; the same time later the block and its effect are removed. A block
// destroyed earlier (its scene unloaded) cancels its pending timer.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"

class TimerHandler;
namespace pel {
class ParticleSystem;
}

namespace Pelmora {

class BlockItem : public pel::Component {
 public:
  BlockItem() = default;
  // A copy starts its own timers.
  BlockItem(const BlockItem& other) : pel::Component(other) {}

  static void Reflect(pel::Fields<BlockItem>& f);

  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The vanish effect made for this block; null before the burst.
  pel::ParticleSystem* particle() const { return _particle.get(); }

 private:
  void Vanish();
  void Remove();
  void Cancel();

  std::shared_ptr<TimerHandler> _handler;
  pel::Handle<pel::ParticleSystem> _particle;
};

}  // namespace Pelmora
