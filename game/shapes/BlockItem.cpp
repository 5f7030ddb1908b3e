/*
 * One timer slot carries a block through both stages of its end. Start arms it for Vanish, which
 * makes the effect and deactivates the object; the OnDisable that follows arms the same slot again
 * for Remove. Disabling the block by other means therefore also leads to its removal.
 */
#include "game/shapes/BlockItem.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/shapes/BlockManager.h"
#include "services/PelmoraSetting.h"
#include "services/TimeManager.h"

namespace Pelmora {

void BlockItem::Reflect(pel::Fields<BlockItem>&) {}

// The timer callbacks hold a bare this, so a pending one has to be cancelled before the block is
// gone.
void BlockItem::Cancel() {
  if (!_handler) return;
  _handler->isDestory = true;
  _handler = nullptr;
}

void BlockItem::Start() {
  if (TimeManager* timers = TimeManager::instance())
    _handler = timers->doOnce(PelmoraSetting::instance().GetBlockVanishTime(), Handler<>([this] { Vanish(); }));
}

void BlockItem::Vanish() {
  // This one-shot timer has just fired; the slot is emptied so that OnDisable finds nothing to
  // cancel.
  _handler = nullptr;
  auto* mesh = gameObject()->GetComponent<pel::MeshRenderer>();
  if (!mesh) mesh = gameObject()->GetComponentInChildren<pel::MeshRenderer>(true);
  // The effect hangs under the blocks' parent, not under this block, so hiding the block leaves it
  // visible.
  _particle = BlockManager::instance().CreateVanishPrefab(mesh);
  gameObject()->SetActive(false);
}

void BlockItem::OnDisable() {
  Cancel();
  if (TimeManager* timers = TimeManager::instance())
    _handler = timers->doOnce(PelmoraSetting::instance().GetBlockVanishTime(), Handler<>([this] { Remove(); }));
}

void BlockItem::Remove() {
  _handler = nullptr;
  pel::Runtime& rt = pel::Runtime::Current();
  if (pel::ParticleSystem* effect = _particle.get()) {
    // The whole effect goes, not only the part that holds its emitter: its root is the object
    // made under the blocks' parent.
    pel::GameObject* root = effect->gameObject();
    pel::GameObject* blocks = BlockManager::instance().BlocksParent();
    // With no blocks' parent left, the climb ends at the topmost ancestor.
    while (root->transform().parent() && root->transform().parent()->gameObject() != blocks)
      root = root->transform().parent()->gameObject();
    rt.Destroy(root);
  }
  rt.Destroy(gameObject());
}

// Also drops a removal timer that OnDisable may have armed earlier.
void BlockItem::OnDestroy() { Cancel(); }

}  // namespace Pelmora
