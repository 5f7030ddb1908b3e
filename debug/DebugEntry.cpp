/*
 * Runs the floating debug button and sets up the debug console behind it. Awake claims the single
 * instance, settles which object is the root, and either destroys the button or registers the
 * console's options and system lines. Update then refreshes the frame rate, while the three
 * pointer handlers share one flag that tells a tap from a drag.
 */
#include "debug/DebugEntry.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "debug/DebugOptions.h"
#include "debug/PelmoraDebugOptions.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "kits/debugconsole/DebugConsole.h"
#include "sdk/analytics/PelmoraAnalytics.h"
#include "services/PelmoraSetting.h"

DebugEntry* DebugEntry::Inst() { return _instance.get(); }

bool DebugEntry::IsDebugMode() { return Pelmora::PelmoraSetting::instance().IsDebugMode(); }

void DebugEntry::Reflect(pel::Fields<DebugEntry>& f) {
  f.Add("_txtFPS", &DebugEntry::_txtFPS).Add("_txtInfo", &DebugEntry::_txtInfo);
}

void DebugEntry::Awake() {
  if (_instance) return;
  _instance = this;
  pel::Transform* parent = transform().parent();
  // The whole debug group is kept and hidden through its parent; without a parent the button is
  // its own root.
  rootObject = parent ? parent->gameObject() : gameObject();
  if (!IsDebugMode() || !rootObject) {
    pel::Destroy(gameObject());
    return;
  }
  pel::DontDestroyOnLoad(rootObject.get());
  // The frames are paced to the display by the app (60 Hz where it cannot tell).
  kits::DebugConsole::Init();
  kits::DebugConsole::AddOptions(std::make_shared<DebugOptions>());
  kits::DebugConsole::AddOptions(std::make_shared<Pelmora::PelmoraDebugOptions>());
  // The counts are read inside the callback, so each call gives the figures of that moment, not
  // those of Awake.
  kits::DebugConsole::AddSystemLines([] {
    const PelmoraAnalytics& analytics = PelmoraAnalytics::Instance();
    if (!analytics.Started())
      return std::vector<std::string>{
          "analytics not started (no consent yet): " + std::to_string(analytics.QueuedCount()) + " records in memory"};
    return std::vector<std::string>{"analytics outbox " + std::to_string(analytics.OutboxCount()) + " waiting, " +
                                    std::to_string(analytics.DeadLetterCount()) + " dead letters"};
  });
}

void DebugEntry::OnDestroy() {
  // Only the registered button clears the pointer; a duplicate being destroyed must leave the
  // first one reachable.
  if (_instance.get() == this) _instance = nullptr;
}

void DebugEntry::OnEnable() {
  // OnEnable can come again when the root is reactivated; the version text needs setting once.
  if (enabledOnce_) return;
  enabledOnce_ = true;
  if (pel::Text* info = _txtInfo.get()) info->text = "ver: " + pel::DeviceInfo::AppVersion();
}

pel::Color DebugEntry::RateColor(float rate) {
  // The bounds differ in kind: 30 itself is green, but 15 itself is red, since yellow needs more
  // than 15.
  if (rate >= 30) return pel::Color(0.2f, 0.85f, 0.3f, 1);
  if (rate > 15) return pel::Color(1.0f, 0.85f, 0.2f, 1);
  return pel::Color(0.95f, 0.25f, 0.2f, 1);
}

void DebugEntry::Update() {
  // Unscaled time keeps the reading true when the game slows or pauses its own clock.
  time += pel::Time::unscaledDeltaTime();
  frameCount += 1;
  if (time >= 1.0f && frameCount >= 1) {
    // An average over at least a second: 61 frames in 1.02 s give 59.8, shown as 59. The colour
    // uses the uncut rate, so 29.9 shows 29 in yellow.
    const float rate = static_cast<float>(frameCount) / time;
    frameCount = 0;
    time = 0;
    if (pel::Text* fps = _txtFPS.get()) {
      fps->text = "FPS:" + std::to_string(static_cast<int>(rate));
      fps->color = RateColor(rate);
    }
  }
}

// Cleared on press, not on release, so each gesture starts as a tap until a drag event arrives.
void DebugEntry::OnUIPointerDown(const pel::PointerEventData&) { _onDraging = false; }

void DebugEntry::OnUIDrag(const pel::PointerEventData& e) {
  pel::Debug::Log("---- Drag Pos: (" + std::to_string(e.position.x) + ", " + std::to_string(e.position.y) +
                  ") _onDraging: " + (_onDraging ? "True" : "False"));
  if (auto* rect = GetComponent<pel::RectTransform>()) rect->SetScreenPosition(e.position);
  _onDraging = true;
}

void DebugEntry::OnUIPointerUp(const pel::PointerEventData&) {
  if (!_onDraging) ShowDebugConsole();
}

void DebugEntry::ShowDebugConsole() { kits::DebugConsole::Show(kits::DebugConsole::Tab::Options, false); }

void DebugEntry::Hide() {
  DebugEntry* entry = _instance.get();
  // No button yet, one already destroyed and one without a root all end in the same message.
  pel::GameObject* root = entry ? entry->rootObject.get() : nullptr;
  if (!root) {
    std::fprintf(stdout, "[Debug] DebugEntry.Hide: there is no debug button to hide\n");
    std::fflush(stdout);
    return;
  }
  root->SetActive(false);
}
