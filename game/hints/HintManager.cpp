#include "game/hints/HintManager.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "game/hints/HintShape.h"
#include "game/hints/StageHint.h"
#include "monetization/AdLocation.h"
#include "monetization/AdsManager.h"
#include "monetization/Vendor.h"
#include "services/GameConfig.h"
#include "services/PelmoraSetting.h"
#include "services/TimeManager.h"

namespace {

Pelmora::PelmoraSetting& Setting() { return Pelmora::PelmoraSetting::instance(); }

}  // namespace

// Null when no host is set, when it has died, or when the component is not a HintHost, so callers
// need just one check.
HintHost* HintManager::Host() const { return dynamic_cast<HintHost*>(host_.get()); }

int HintManager::LevelIndex() const {
  HintHost* host = Host();
  // Outside the play scene (the debug console over the menu) the stage is the current level.
  return host ? host->HintLevelIndex() : Vendor::LevelIndex();
}

bool HintManager::LevelFinished() const {
  HintHost* host = Host();
  return host && host->HintLevelFinished();
}

std::string HintManager::StageKey() const {
  HintHost* host = Host();
  return host ? host->HintStageKey() : std::to_string(LevelIndex());
}

HintConfig* HintManager::LevelHintConfig() const {
  // A level with hints of its own has no settings among the worlds'.
  if (HintHost* host = Host(); host && host->HintStageTemplates()) return nullptr;
  Pelmora::GameConfig* config = Pelmora::GameConfig::Inst();
  const int level = LevelIndex();
  if (!config || level < 0 || level >= static_cast<int>(config->hintConfigs.size())) return nullptr;
  return &config->hintConfigs[static_cast<std::size_t>(level)];
}

bool HintManager::HasStageHint() const {
  if (HintHost* host = Host())
    if (const auto* own = host->HintStageTemplates()) return !own->empty();
  const auto& table = Setting().StageHint;
  const StageHintConfig* entry = table ? table->GetConfig(StageKey()) : nullptr;
  return entry && !entry->prefabPathList.empty();
}

void HintManager::Hint1OnClick(pel::Image* fill) {
  // Kept before the video is asked for, because the granted method takes no arguments;
  // UpdateHintFill reads it on later ticks.
  hintFill = fill;
  AskForReward(AdLocation::Hint1, &HintManager::Hint1Granted);
}

void HintManager::Hint2OnClick() { AskForReward(AdLocation::Hint2, &HintManager::Hint2Granted); }

void HintManager::AskForReward(AdLocation location, void (HintManager::*granted)()) {
  AdsManager* ads = AdsManager::instance();
  if (!ads) {
    pel::Debug::LogWarning("[Hint] no ads manager is running: a hint needs a rewarded video");
    return;
  }
  // With no video ready the request below reports so and loads one; without a word on screen
  // the press would seem to do nothing at all.
  if (!ads->HasRewardVideo())
    if (HintHost* host = Host()) host->HintNoVideo();
  // The ads manager keeps this callback until the next request replaces it; the manager itself
  // lives for the whole run.
  ads->ShowRewardVideo(
      [granted](bool rewarded) {
        if (rewarded) (HintManager::instance().*granted)();
      },
      location);
}

void HintManager::Hint1Granted() {
  type = HintCreateType::Hint_One;
  CreatHintPrefab();
  if (TimeManager* tm = TimeManager::instance()) {
    // The first handler ends the hint and the second receives the elapsed time while it runs. The
    // returned handler is kept so that ClearHintTimeHandeler can flag it.
    _hintTimeHandeler = tm->doOnce(Setting().GetCurHint1RVTime(), Handler<>(this, &HintManager::Hint1Ended),
                                   Handler<float>(this, &HintManager::UpdateHintFill));
  } else {
    pel::Debug::LogError("[Hint] the timer service is not running: hint 1 cannot time itself");
  }
  if (HintHost* m = Host()) {
    m->HintBarGroup(true);
    m->HintItemIsShow(true);
  }
  Vendor::CheckPointRVHasShown = true;
  Vendor::StartStageTime();
  if (HintHost* h = Host()) h->SetLineState(HintLines::Hide);
}

void HintManager::UpdateHintFill(float elapsed) {
  const float total = Setting().GetCurHint1RVTime();
  // With a total of 30 and 7.5 elapsed, the fill is 0.75 and the countdown 30 - 7 = 23, since both
  // times are truncated before subtracting. A total of 0 gives an empty fill instead of a division
  // by zero.
  if (pel::Image* fill = hintFill.get()) fill->SetFillAmount(total > 0 ? 1 - elapsed / total : 0);
  if (HintHost* m = Host())
    m->SetHintCountDown(static_cast<int>(std::trunc(total)) - static_cast<int>(std::trunc(elapsed)));
}

void HintManager::Hint1Ended() {
  _hintTimeHandeler.reset();
  if (HintHost* h = Host()) h->SetLineState(HintLines::Show);
  // Does nothing if hint 2 has been granted meanwhile: type is then Hint_Two, and its outlines
  // must survive the end of hint 1's timer.
  ClearHintPrefab(HintCreateType::Hint_One);
  // The hint button hides only while a hint shows.
  if (type == HintCreateType::Hint_One)
    if (HintHost* m = Host()) m->HintItemIsShow(false);
}

bool HintManager::PrepareStage(std::string& key, std::vector<std::shared_ptr<const pel::Template>>& templates) {
  key = StageKey();
  if (!hintParent) hintParent = pel::Runtime::Current().CreateObject("Hints");
  // The stage has a list from now on, empty or not. Objects that died with an earlier visit of
  // the play scene are dropped, so positions count only the hints made now.
  auto& list = hintLinDictionary[key];
  std::erase_if(list, [](const pel::Handle<pel::GameObject>& h) { return !h; });
  if (HintHost* host = Host())
    if (const auto* own = host->HintStageTemplates()) {
      templates = *own;
      return true;
    }
  const auto& table = Setting().StageHint;
  const StageHintConfig* entry = table ? table->GetConfig(key) : nullptr;
  if (!entry) return false;
  templates.clear();
  for (const std::string& path : entry->prefabPathList) templates.push_back(pel::Template::Load(path));
  return true;
}

void HintManager::CreatHintPrefab() {
  std::string key;
  std::vector<std::shared_ptr<const pel::Template>> templates;
  if (!PrepareStage(key, templates)) return;
  auto& list = hintLinDictionary[key];
  HintHost* entry = Host();
  for (const auto& tpl : templates) {
    pel::GameObject* hint = tpl ? pel::Instantiate(*tpl, &hintParent->transform()) : nullptr;
    if (!hint) {
      pel::Debug::LogError("<color=red>Hint Create Error</color>");
      continue;
    }
    if (entry) {
      entry->ChangeFaceOrderLayer(hint, -1);
      entry->ChangeLineOrderLayer(hint, -2);
    }
    list.emplace_back(hint);
  }
}

void HintManager::CreatHintDottedLine() {
  std::string key;
  std::vector<std::shared_ptr<const pel::Template>> templates;
  if (!PrepareStage(key, templates)) return;
  auto& list = hintLinDictionary[key];
  for (const auto& tpl : templates) {
    pel::GameObject* hint = tpl ? pel::Instantiate(*tpl, &hintParent->transform()) : nullptr;
    if (!hint) {
      pel::Debug::LogError("<color=red>Hint Create Error</color>");
      continue;
    }
    for (pel::GameObject* child : hint->transform().children()) child->transform().SetLocalScale({0, 0, 0});
    if (auto* body = hint->GetComponent<pel::MeshRenderer>()) body->SetEnabled(false);
    if (auto* line = hint->GetComponent<pel::LineRenderer>()) {
      line->SetEnabled(true);
      line->loop = true;
      if (const auto& dotted = Setting().GetDottedLineMat()) line->SetSharedMaterial(dotted);
    }
    hint->SetActive(false);
    list.emplace_back(hint);
  }
  _curLevelIndex = key;
  _index = 0;
}

void HintManager::Hint2Granted() {
  type = HintCreateType::Hint_Two;
  CreatHintDottedLine();
  // A stage without outlines has nothing to trace (the panel offers no hint for it).
  if (!HintAt(0)) {
    FinishHint();
    return;
  }
  _hintState = HINTSTATE::Enter_State;
  UpdateState();
  if (HintHost* h = Host()) h->SetLineState(HintLines::Destroy);
}

// The action runs even if the state is unchanged. That matters because UpdateHint presents the
// next outline while the state is still Hint_State, so solidifying that one means setting the same
// state again.
void HintManager::SetState(HINTSTATE state) {
  _hintState = state;
  UpdateState();
}

void HintManager::UpdateState() {
  switch (_hintState) {
    case HINTSTATE::Enter_State: EnterHint(); break;
    case HINTSTATE::Hint_State: UpdateHint(); break;
    case HINTSTATE::Finish_State: FinishHint(); break;
    case HINTSTATE::None: break;
  }
}

// Null covers an unknown stage, an index outside the list and an object that has died.
pel::GameObject* HintManager::HintAt(int index) {
  auto it = hintLinDictionary.find(_curLevelIndex);
  if (it == hintLinDictionary.end() || index < 0 || index >= static_cast<int>(it->second.size())) return nullptr;
  return it->second[static_cast<std::size_t>(index)].get();
}

void HintManager::EnterHint() {
  pel::GameObject* hint = HintAt(_index);
  if (!hint) {
    // The level was left (its hint objects died with it) while an outline waited.
    FinishHint();
    return;
  }
  hint->SetActive(true);
  // As a trigger the outline can be detected without pushing other bodies. The collider is made on
  // this first call, while _index still names this outline.
  SetBoxCollider(hint, true);
  hint->SetTag(_hintTag);
}

void HintManager::UpdateHint() {
  pel::GameObject* hint = HintAt(_index);
  if (!hint) {
    FinishHint();
    return;
  }
  if (auto* line = hint->GetComponent<pel::LineRenderer>()) line->SetEnabled(false);
  for (pel::GameObject* child : hint->transform().children()) child->transform().SetLocalScale({1, 1, 1});
  if (auto* body = hint->GetComponent<pel::MeshRenderer>()) body->SetEnabled(true);
  // EnterHint has already given the shape its collider, so this call just turns the trigger into a
  // solid one.
  SetBoxCollider(hint, false);
  hint->SetTag(_shapeTag);
  // A solution shape that carries a body falls and rolls like a drawn one once it is solid;
  // while its outline waits to be traced the body holds still.
  if (auto* body = hint->GetComponent<pel::Rigidbody2D>()) body->SetIsKinematic(false);
  if (!hint->GetComponent<HintShape>()) hint->AddComponent<HintShape>();
  SetColliderEnable(hint, _index);
  // Moves on only after SetColliderEnable has used the old index; EnterHint below then reads the
  // new one, also for its tracing size.
  _index += 1;
  auto it = hintLinDictionary.find(_curLevelIndex);
  if (it != hintLinDictionary.end() && _index < static_cast<int>(it->second.size())) {
    EnterHint();
  } else {
    FinishHint();
  }
}

void HintManager::SetColliderEnable(pel::GameObject* hint, int index) {
  auto* collider = hint ? hint->GetComponent<pel::PolygonCollider2D>() : nullptr;
  if (!collider) return;
  HintConfig* config = LevelHintConfig();
  // Wave settings count from 1 and list positions from 0: the first outline, index 0, asks for
  // wave 1.
  if (!config) return;
  // No settings for this outline: the solid shape keeps its collider.
  if (const WaveHintConfig* wave = config->GetWaveHintConfig(index + 1)) collider->SetEnabled(wave->IsEnable());
}

void HintManager::SetBoxCollider(pel::GameObject* hint, bool isTrigger) {
  // An existing collider keeps its path and material values; only the trigger flag changes.
  if (auto* existing = hint->GetComponent<pel::PolygonCollider2D>()) {
    existing->SetIsTrigger(isTrigger);
    return;
  }
  auto* collider = hint->AddComponent<pel::PolygonCollider2D>();
  // A solid hint shape grips and bounces as a drawn shape does, so the solution plays the same.
  if (auto line = pel::Template::Load("Prefabs/Line"); line && line->root())
    if (auto* drawn = line->root()->GetComponent<pel::PolygonCollider2D>()) {
      collider->SetFriction(drawn->friction());
      collider->SetBounciness(drawn->bounciness());
      collider->SetDensity(drawn->density());
    }
  std::vector<pel::Vec2> points;
  if (auto* line = hint->GetComponent<pel::LineRenderer>())
    for (const pel::Vec3& p : line->positions()) points.push_back({p.x, p.y});
  Pelmora::GameConfig* config = Pelmora::GameConfig::Inst();
  const int configs = config ? static_cast<int>(config->hintConfigs.size()) : 0;
  pel::Debug::Log(std::to_string(configs) + "-------" + std::to_string(LevelIndex()));
  HintConfig* levelConfig = LevelHintConfig();
  // The level's own size for this wave comes first, and the general setting serves levels without
  // hint settings.
  const float d = levelConfig ? levelConfig->GetWaveHintSize(_index + 1) : Setting().GetHintBoxColliderSize();
  pel::Debug::Log("--------" + std::to_string(d));
  // The right-hand normals point outward only on a counter-clockwise outline; a clockwise one
  // (the way most outlines are drawn) is pushed the other way, so the tracing area always
  // grows around the dotted outline instead of shrinking inside it.
  float area2 = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const pel::Vec2 p = points[i], q = points[(i + 1) % points.size()];
    // Sums to twice the signed area. The square (0,0), (1,0), (1,1), (0,1) gives 2, so d is kept;
    // listed in reverse it gives -2 and d is negated.
    area2 += p.x * q.y - q.x * p.y;
  }
  collider->SetPath(0, ScalePath(area2 < 0 ? -d : d, points));
  collider->SetIsTrigger(isTrigger);
}

std::vector<pel::Vec2> HintManager::ScalePath(float d, const std::vector<pel::Vec2>& points) {
  std::vector<pel::Vec2> out;
  const std::size_t n = points.size();
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const pel::Vec2 p = points[i];
    // The modulo closes the outline: the last point's edge leads back to the first.
    const pel::Vec2 q = points[(i + 1) % n];
    pel::Vec2 normal{q.y - p.y, -(q.x - p.x)};
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y);
    if (length > 0) normal = {normal.x / length, normal.y / length};
    else normal = {0, 0};
    // Each point follows only its own outgoing edge, so corners are not mitred. With d = 0.5,
    // (0,0) on the way to (1,0) moves to (0,-0.5), and (1,0) on the way to (1,1) moves to (1.5,0).
    out.push_back({p.x + d * normal.x, p.y + d * normal.y});
  }
  return out;
}

void HintManager::ResetHint() {
  ClearHintTimeHandeler();
  ClearHintPrefab(HintCreateType::None);
  _hintState = HINTSTATE::None;
}

void HintManager::ClearHintTimeHandeler() {
  if (!_hintTimeHandeler) return;
  // The flag is set through the handler, so it has to come before the reference is dropped.
  _hintTimeHandeler->isClear = true;
  _hintTimeHandeler.reset();
}

void HintManager::ClearHintPrefab(HintCreateType createType) {
  if (createType != HintCreateType::None && createType != type) return;
  // Looks up the level being played now, not _curLevelIndex, so it also works for hint 1, which
  // never sets that key.
  auto it = hintLinDictionary.find(StageKey());
  if (it == hintLinDictionary.end()) return;
  for (auto& hint : it->second)
    if (pel::GameObject* o = hint.get()) pel::Destroy(o);
  it->second.clear();
  if (HintHost* m = Host()) m->HintBarGroup(false);
}

void HintManager::FinishHint() {
  _curLevelIndex.clear();
  _index = 0;
  // Set before UpdateState, whose None case does nothing; leaving Finish_State here would call
  // this method again without end.
  _hintState = HINTSTATE::None;
  UpdateState();
}
