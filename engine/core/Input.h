#pragma once
// The primary pointer (mouse or first touch) as the game sees it in a frame. The app feeds
// raw events (window or script) with Press/Move/Release; the input phase of the frame turns
// them into this frame's state, so "down this frame" and "up this frame" last one frame.
// A press the UI takes (a button) is claimed by the event system in the UI-events phase: from
// then until its release, game code sees the pointer as not pressed (no down, not held, no up)
// while its position keeps moving.
#include "engine/core/Math.h"

namespace pel {

struct PointerState {
  Vec2 position;          // screen pixels, origin top-left
  bool held = false;      // held at the end of sampling
  bool downThisFrame = false;
  bool upThisFrame = false;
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

  // The pointer as game code sees it: a claimed press is left out.
  static const PointerState& pointer();
  // Every press, claimed or not (the event system reads this one).
  static const PointerState& rawPointer();
  // Hides the press in progress (or the one that began and ended this frame) from pointer()
  // until it is released. Does nothing when no press is in progress this frame.
  static void ClaimPress();
  // True while the press in progress is claimed.
  static bool pressClaimed();
  static Vec2 mousePosition() { return pointer().position; }
  static bool GetMouseButton(int button = 0) { return button == 0 && pointer().held; }
  static bool GetMouseButtonDown(int button = 0) { return button == 0 && pointer().downThisFrame; }
  static bool GetMouseButtonUp(int button = 0) { return button == 0 && pointer().upThisFrame; }

  // Keys a desktop player uses (Escape, R, Enter, N...), by SDL key name, lower case.
  static void KeyDown(const char* name);
  static bool GetKeyDown(const char* name);
};

}  // namespace pel
