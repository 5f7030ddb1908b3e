/*
 * Runs the timer loop that drops menu blocks, and builds the effects they vanish into. Begin and
 * Exit record whether blocks are wanted and SetHeld whether they are held back; a loop starts only
 * when they are wanted, not held and no handler exists. Each tick runs SpawnStep on the table
 * entry that CreateBlock copied, and blocks and effects go under one shared parent.
 */
#include "game/shapes/BlockManager.h"

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/flow/GameEntry.h"
#include "game/hints/MainBlock.h"
#include "services/PelmoraSetting.h"
#include "services/TimeManager.h"

namespace Pelmora {

namespace {
// Blocks draw behind the menu: bodies at -2, their faces just above them.
constexpr int kBlockBodyOrder = -2;
constexpr int kBlockFaceOrder = -1;
}  // namespace

void BlockManager::Begin() {
  wanted_ = true;
  if (!_handler && !held_) CreateBlock();
}

void BlockManager::Exit() {
  wanted_ = false;
  StopSpawner();
}

// Leaves wanted_ alone, so letting go of the hold resumes a spawner that Begin asked for, but not
// one that Exit has since ended.
void BlockManager::SetHeld(bool held) {
  held_ = held;
  if (held) StopSpawner();
  else if (wanted_ && !_handler) CreateBlock();
}

void BlockManager::StopSpawner() {
  if (!_handler) return;
  _handler->isDestory = true;
  // A null handler is what lets Begin or SetHeld start a new loop.
  _handler = nullptr;
}

pel::GameObject* BlockManager::EnsureBlocksParent() {
  if (!blocksParent) blocksParent = pel::GameObject::Create(kBlocksParentName);
  return blocksParent.get();
}

void BlockManager::CreateBlock() {
  EnsureBlocksParent();
  const auto& table = PelmoraSetting::instance().mainBlock;
  const StageHintConfig* found = table ? table->GetConfig(kBlockTableKey) : nullptr;
  if (!found) {
    pel::Debug::LogWarning("[Blocks] the main block table has no entry \"0\"; no blocks fall");
    return;
  }
  TimeManager* timers = TimeManager::instance();
  if (!timers) {
    pel::Debug::LogWarning("[Blocks] the timer service has not started; no blocks fall");
    return;
  }
  // SpawnStep reads this copy, and each new loop starts again from the first path.
  config_ = *found;
  index_ = 0;
  _handler = timers->doLoop(PelmoraSetting::instance().GetCreateBlockTime(), Handler<>([this] { SpawnStep(); }));
}

void BlockManager::SpawnStep() {
  const auto& paths = config_.prefabPathList;
  if (paths.empty()) return;
  // With three paths the index runs 0, 1, 2, and the 3 left after the last wraps to 0 here.
  if (index_ >= static_cast<int>(paths.size())) index_ = 0;
  const std::string& path = paths[index_];
  // Advanced before the load, so a template that fails costs one tick and the next tick tries the
  // following path.
  index_ += 1;
  auto tpl = pel::Template::Load(path);
  if (!tpl || !tpl->root()) {
    pel::Debug::LogError("[Blocks] block template \"" + path + "\" did not load; skipped");
    return;
  }
  pel::GameObject* parent = EnsureBlocksParent();
  pel::GameObject* copy = pel::Runtime::Current().Instantiate(*tpl, &parent->transform());
  if (!copy) return;
  pel::Vec3 p = copy->transform().localPosition();
  // Only x comes from the template; height and depth are replaced.
  copy->transform().SetLocalPosition({p.x, PelmoraSetting::instance().GetCreateBlockHight(), 0});
  if (GameEntry* entry = GameEntry::Instance()) {
    entry->ChangeFaceOrderLayer(copy, kBlockFaceOrder);
    entry->ChangeLineOrderLayer(copy, kBlockBodyOrder);
  }
}

pel::ParticleSystem* BlockManager::CreateVanishPrefab(pel::MeshRenderer* blockItem) {
  const pel::Prefab& effect = PelmoraSetting::instance().GetBlockVanishObject();
  if (!effect) {
    pel::Debug::LogError("[Blocks] the vanish effect template \"" + effect.path + "\" did not load");
    return nullptr;
  }
  pel::GameObject* parent = EnsureBlocksParent();
  pel::GameObject* copy = pel::Runtime::Current().Instantiate(*effect.asset, &parent->transform());
  pel::ParticleSystem* particle = copy ? copy->GetComponentInChildren<pel::ParticleSystem>(true) : nullptr;
  if (!particle) {
    pel::Debug::LogError("[Blocks] the vanish effect \"" + effect.path + "\" has no particle system");
    return nullptr;
  }
  particle->SetEmissionShape(blockItem);
  return particle;
}

}  // namespace Pelmora
