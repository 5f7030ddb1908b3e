#pragma once
// The player's accessibility choices, kept in the preferences: a colour-safe mode (zones, red
// zones, spikes and the hold bar also differ by pattern and outline, not by colour alone), the
// size of the game's text and buttons (100, 125 or 150 %), and reduced motion (no confetti
// bursts, no bouncing menu blocks, no pop-in and pulse of panels). Readers ask each time; Apply
// pushes the UI size into the canvases and the colour-safe marks into the running level.
// Main thread only.
class AccessSettings {
 public:
  static constexpr const char* kColourSafeKey = "ACCESS_COLOURSAFE";
  static constexpr const char* kUiScaleKey = "ACCESS_UISCALE";  // percent
  static constexpr const char* kReducedMotionKey = "ACCESS_REDUCEDMOTION";
  static constexpr int kUiScales[] = {100, 125, 150};

  static bool ColourSafe();
  // One of kUiScales; a stored value that is none of them reads as 100 (logged).
  static int UiScalePercent();
  static bool ReducedMotion();

  // Each stores the choice (saved at once) and applies it.
  static void SetColourSafe(bool on);
  static void SetUiScalePercent(int percent);
  static void SetReducedMotion(bool on);

  // The stored choices, in force in the current scene.
  static void Apply();
};
