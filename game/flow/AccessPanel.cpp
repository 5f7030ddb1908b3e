/*
 * Connects the accessibility panel's buttons to the stored settings. Each press gives a light
 * haptic tap, changes the setting through AccessSettings, which stores and applies it, and then
 * has Refresh set the markers from what is stored. The panel keeps no copy of the choices, so the
 * markers cannot drift from the settings.
 */
#include "game/flow/AccessPanel.h"

#include <iterator>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Haptics.h"
#include "game/flow/AccessSettings.h"

namespace {
// A handle that is unset or whose object is gone is skipped, so a panel without one of its markers
// still works.
void SetShown(const pel::Handle<pel::GameObject>& o, bool shown) {
  if (pel::GameObject* g = o.get()) g->SetActive(shown);
}
}  // namespace

void AccessPanel::Reflect(pel::Fields<AccessPanel>& f) {
  f.Add("panel", &AccessPanel::panel)
      .Add("colourSafeOn", &AccessPanel::colourSafeOn)
      .Add("reducedMotionOn", &AccessPanel::reducedMotionOn)
      .Add("sizeMarks", &AccessPanel::sizeMarks);
  f.Method("Open", &AccessPanel::Open)
      .Method("ToggleColourSafe", &AccessPanel::ToggleColourSafe)
      .Method("ToggleReducedMotion", &AccessPanel::ToggleReducedMotion)
      .Method("ChooseSize", &AccessPanel::ChooseSize);
}

// Looks the panel up at each call, so no pointer outlives a scene change.
bool AccessPanel::Show(bool open) {
  AccessPanel* found = pel::Runtime::Current().FindObjectOfType<AccessPanel>();
  if (!found) {
    pel::Debug::LogWarning("[Access] this scene has no accessibility panel");
    return false;
  }
  found->Open(open);
  return true;
}

void AccessPanel::Start() { Refresh(); }

void AccessPanel::Open(bool open) {
  pel::Haptics::Impact(pel::HapticImpact::Light);
  SetShown(panel, open);
  // The settings may have changed while the panel was closed, so the markers are set again on
  // opening.
  if (open) Refresh();
}

void AccessPanel::ToggleColourSafe() {
  pel::Haptics::Impact(pel::HapticImpact::Light);
  // Flips the stored value, not what the marker shows.
  AccessSettings::SetColourSafe(!AccessSettings::ColourSafe());
  Refresh();
}

void AccessPanel::ToggleReducedMotion() {
  pel::Haptics::Impact(pel::HapticImpact::Light);
  AccessSettings::SetReducedMotion(!AccessSettings::ReducedMotion());
  Refresh();
}

void AccessPanel::ChooseSize(int index) {
  pel::Haptics::Impact(pel::HapticImpact::Light);
  constexpr int kCount = static_cast<int>(std::size(AccessSettings::kUiScales));
  // The index comes from the button's authored argument; with three sizes 0 to 2 pass, and 3 is
  // logged and changes nothing.
  if (index < 0 || index >= kCount) {
    pel::Debug::LogError("[Access] ChooseSize(" + std::to_string(index) + "): the sizes are 0 to " +
                         std::to_string(kCount - 1));
    return;
  }
  AccessSettings::SetUiScalePercent(AccessSettings::kUiScales[index]);
  Refresh();
}

void AccessPanel::Refresh() {
  SetShown(colourSafeOn, AccessSettings::ColourSafe());
  SetShown(reducedMotionOn, AccessSettings::ReducedMotion());
  const int percent = AccessSettings::UiScalePercent();
  // Stops at the shorter of the two lists, so a template with fewer or more marks than sizes is
  // never read out of range. At most one of these marks is shown, the one equal to the stored
  // percent.
  for (std::size_t i = 0; i < sizeMarks.size() && i < std::size(AccessSettings::kUiScales); ++i)
    SetShown(sizeMarks[i], AccessSettings::kUiScales[i] == percent);
}
