#pragma once
// The primary pointer (mouse or first touch) as the game sees it in a frame. The app feeds
// raw events (window or script) with Press/Move/Release; the input phase of the frame turns
// them into this frame's state, so "down this frame" and "up this frame" last one frame.
// Presses on the UI reach game code too: the game tells them apart by the event system's
// selected element, which the UI-events phase sets before any Update runs.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace pel {

struct PointerState {
  Vec2 position;      // screen pixels, origin top-left
  bool held = false;  // held at the end of sampling
  bool downThisFrame = false;
  bool upThisFrame = false;
};

// A finger on a touch screen, for gestures of more than one finger (pinch, two-finger pan).
// The first finger is also the pointer, as it always was; fingers add to it, never replace it.
struct Touch {
  long long id = 0;  // the platform's finger id, the same from down to up
  Vec2 position;     // screen pixels, origin top-left
  bool downThisFrame = false;
  bool upThisFrame = false;  // lifted since the last frame: listed this one frame more
};

class Input {
 public:
  // Raw events, in order, between frames.
  static void Press(Vec2 screen);
  static void Move(Vec2 screen);
  static void Release(Vec2 screen);
  // Called by the frame's input phase.
  static void Sample();
  static void Reset();
  // Hides this frame's pointer and keys from every reader after the call, until the next
  // frame's sampling: the platform has taken them (a full-screen ad is up). The pointer's
  // position stays readable; held, down and up read false and no key is down.
  static void Swallow();
  static bool swallowed();

  // Raw finger events, in order, between frames (window coordinates scaled to screen pixels).
  static void FingerDown(long long id, Vec2 screen);
  static void FingerMove(long long id, Vec2 screen);
  static void FingerUp(long long id, Vec2 screen);
  // This frame's fingers, in the order they came down: those on the screen and those lifted
  // since the last frame. Empty while swallowed.
  static const std::vector<Touch>& touches();
  // The fingers on the screen at the end of sampling.
  static int touchCount();

  // This frame's pointer; valid from the input phase to the next frame's.
  static const PointerState& pointer();
  static Vec2 mousePosition() { return pointer().position; }
  static bool GetMouseButton(int button = 0) { return button == 0 && pointer().held; }
  static bool GetMouseButtonDown(int button = 0) { return button == 0 && pointer().downThisFrame; }
  static bool GetMouseButtonUp(int button = 0) { return button == 0 && pointer().upThisFrame; }

  // The mouse wheel (or a touchpad's two-finger scroll): notches turned since the last frame,
  // positive away from the user. Read as this frame's sum; 0 while swallowed.
  static void Scroll(float steps);
  static float scrollDelta();

  // Keys a desktop player uses (Escape, R, Enter, N...), by SDL key name, lower case; a key
  // pressed with Ctrl held also comes as "ctrl+" and its name ("ctrl+z").
  static void KeyDown(const char* name);
  static bool GetKeyDown(const char* name);
  // Text the player typed (UTF-8, in order) since the last frame: SDL's text input in a window,
  // the page's keyboard field in a browser. Read in the frame; empty while swallowed.
  static void TypeText(const std::string& utf8);
  static const std::string& typedText();
  // A text field of the game has the focus: while it is wanted, the app keeps the platform's
  // text input on (SDL's, so an input method can compose; in a browser the page's keyboard
  // field, see WebKeyboard), and off otherwise, so keys stay keys. Not reset by sampling.
  static void SetTextInputWanted(bool wanted);
  static bool textInputWanted();
};

}  // namespace pel
