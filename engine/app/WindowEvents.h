#pragma once
// Turns SDL events of the game window into what the engine sees: the left mouse button or the
// first finger as the primary pointer (pel::Input), key presses by lower-case SDL key name
// (Input::KeyDown: "escape", "r", "return", "n"...), size changes (Screen::SetSize with the
// drawable size), minimise and restore as application pause, focus changes as application
// focus, and a close request as application quit. Main thread only; needs SDL's event
// subsystem, not a window (tests push synthetic events).
#include <functional>

union SDL_Event;

namespace pel {

class Runtime;

class WindowEvents {
 public:
  explicit WindowEvents(Runtime& runtime) : runtime_(runtime) {}

  // Handles one event.
  void Handle(const SDL_Event& event);
  // Handles every queued event; waits up to waitMs for the first when waitMs > 0.
  void Pump(int waitMs = 0);

  // Window coordinates of pointer events are scaled by these to screen (drawable) pixels.
  void SetPixelScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
  }
  // Called after a size change with the new drawable size, once Screen has it.
  void SetResizeHandler(std::function<void(int width, int height)> fn) { onResize_ = std::move(fn); }

  bool closeRequested() const { return closeRequested_; }
  bool minimised() const { return minimised_; }
  bool focused() const { return focused_; }

 private:
  void OnWindowEvent(const SDL_Event& event);
  void Resized(unsigned windowId, int windowWidth, int windowHeight);

  Runtime& runtime_;
  float scaleX_ = 1, scaleY_ = 1;
  std::function<void(int, int)> onResize_;
  bool closeRequested_ = false;
  bool minimised_ = false;
  bool focused_ = true;
  bool mouseHeld_ = false;
  bool fingerHeld_ = false;
  long long finger_ = 0;  // the finger that is the primary pointer while fingerHeld_
};

}  // namespace pel
