/*
 * Reads the accessibility choices from the preferences at each call and pushes them into the
 * canvas, the marks, the animations and the block manager. Each setter stores first and applies
 * after, because Apply takes its values from the preferences and not from its caller.
 */
#include "game/flow/AccessSettings.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Canvas.h"
#include "game/flow/ColourSafeMarks.h"
#include "game/shapes/BlockManager.h"

namespace {

// A missing key reads as 0, so off, without a warning; only a stored value other than 0 or 1 is
// logged.
bool ReadSwitch(const char* key) {
  const int v = pel::Prefs::GetInt(key, 0);
  if (v != 0 && v != 1) {
    pel::Debug::LogWarning(std::string("[Access] stored \"") + key + "\" is " + std::to_string(v) +
                           ", neither 0 nor 1: read as off");
    return false;
  }
  return v == 1;
}

// Saved at once, so a choice survives the game being closed right after.
void Store(const char* key, int value) {
  pel::Prefs::SetInt(key, value);
  pel::Prefs::Save();
}

}  // namespace

bool AccessSettings::ColourSafe() { return ReadSwitch(kColourSafeKey); }

bool AccessSettings::ReducedMotion() { return ReadSwitch(kReducedMotionKey); }

int AccessSettings::UiScalePercent() {
  const int v = pel::Prefs::GetInt(kUiScaleKey, 100);
  for (int s : kUiScales)
    if (v == s) return v;
  pel::Debug::LogWarning(std::string("[Access] stored \"") + kUiScaleKey + "\" is " + std::to_string(v) +
                         ", not 100, 125 or 150: read as 100");
  return 100;
}

void AccessSettings::SetColourSafe(bool on) {
  Store(kColourSafeKey, on ? 1 : 0);
  Apply();
}

void AccessSettings::SetUiScalePercent(int percent) {
  bool known = false;
  for (int s : kUiScales) known = known || s == percent;
  // An unknown size is refused before it is stored: 110 leaves both the preference and the
  // canvases as they were.
  if (!known) {
    pel::Debug::LogWarning("[Access] UI size " + std::to_string(percent) + " % is not offered: kept as it was");
    return;
  }
  Store(kUiScaleKey, percent);
  Apply();
}

void AccessSettings::SetReducedMotion(bool on) {
  Store(kReducedMotionKey, on ? 1 : 0);
  Apply();
}

// Pushes all the choices each time, whichever one changed, so it can also bring a newly loaded
// scene in line. The canvas takes a factor: 125 becomes 1.25.
void AccessSettings::Apply() {
  pel::Canvas::SetUserScale(static_cast<float>(UiScalePercent()) / 100.0f);
  ColourSafeMarks::ApplyToScene(ColourSafe());
  const bool still = ReducedMotion();
  pel::Animation::SetReducedMotion(still);
  Pelmora::BlockManager::instance().SetHeld(still);
}
