#include "game/flow/GameEntry.h"

#include <algorithm>

#include "compliance/AntiAddictionSDK.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/hints/MainBlock.h"
#include "game/hints/StageHint.h"
#include "game/shapes/Line.h"
#include "sdk/core/VantuSDK.h"
#include "services/PelmoraSetting.h"
#include "services/TimeManager.h"

namespace Pelmora {

GameEntry* GameEntry::Instance() { return instance.get(); }

void GameEntry::Init() {
  if (instance) return;
  GameEntry* entry = VantuSDK::Attach<GameEntry>();
  if (!entry) return;  // Attach has logged why
  instance = entry;
  TimeManager::Init();
  entry->linesObjects.clear();
  PelmoraSetting& setting = PelmoraSetting::instance();
  setting.StageHint = ::StageHint::Load();
  setting.mainBlock = ::MainBlock::Load();
  AntiAddictionSDK::Instance().InitSDK();
}

void GameEntry::Delay(float time, std::function<void()> callback) {
  GameEntry* entry = instance.get();
  if (!entry) {
    pel::Debug::LogError("[Flow] GameEntry::Delay before GameEntry::Init: the call is dropped");
    return;
  }
  entry->StartRoutine(entry->OnDelayCall(time, std::move(callback)));
}

pel::Routine GameEntry::OnDelayCall(float time, std::function<void()> callback) {
  if (time > 0) co_await pel::WaitSeconds(time);
  else co_await pel::NextFrame{};
  if (callback) callback();
}

void GameEntry::PanelEffect(pel::GameObject*, PanelType) {}

void GameEntry::SetLineState(LineState state) {
  // A shape that accepts Destory_State leaves the registry during the walk; walking a copy
  // reaches every shape registered at the start exactly once.
  const std::vector<pel::Handle<pel::GameObject>> registered = linesObjects;
  for (const auto& entry : registered) {
    pel::GameObject* object = entry.get();
    if (!object) continue;
    if (Line* line = object->GetComponent<Line>()) line->SetState(state);
  }
}

void GameEntry::AddLineObject(pel::GameObject* lineItem) {
  if (!lineItem) return;
  for (const auto& entry : linesObjects)
    if (entry.get() == lineItem) return;
  linesObjects.emplace_back(lineItem);
}

void GameEntry::RemoveLineObject(pel::GameObject* lineItem) {
  if (!lineItem) return;
  auto it = std::find_if(linesObjects.begin(), linesObjects.end(),
                         [lineItem](const pel::Handle<pel::GameObject>& h) { return h.get() == lineItem; });
  if (it != linesObjects.end()) linesObjects.erase(it);
}

void GameEntry::ClearLines() { linesObjects.clear(); }

namespace {
// The renderers on an object and its active descendants. Judged by each object's own flag, so
// a template (whose objects are never in a scene) leaves its inactive parts alone as a live
// object does.
template <class R>
void SetActiveOrders(const pel::GameObject& o, int layer) {
  if (!o.activeSelf()) return;
  for (R* r : o.GetComponents<R>()) r->sortingOrder = layer;
  for (pel::GameObject* child : o.transform().children()) SetActiveOrders<R>(*child, layer);
}
template <class R>
void SetOrders(const pel::GameObject* o, int layer) {
  if (!o || (o->isLive() && !o->activeInHierarchy())) return;
  SetActiveOrders<R>(*o, layer);
}
}  // namespace

void GameEntry::ChangeFaceOrderLayer(pel::GameObject* faceObj, int layer) {
  SetOrders<pel::SpriteRenderer>(faceObj, layer);
}

void GameEntry::ChangeLineOrderLayer(pel::GameObject* lineObj, int layer) {
  SetOrders<pel::MeshRenderer>(lineObj, layer);
}

void GameEntry::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

}  // namespace Pelmora
