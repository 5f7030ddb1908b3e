#include "engine/core/Input.h"

#include <set>
#include <string>
#include <vector>

namespace pel {
namespace {

struct RawEvent {
  enum Kind { Press, Move, Release } kind;
  Vec2 position;
};

struct InputState {
  std::vector<RawEvent> queue;
  PointerState state;  // every press
  PointerState game;   // what game code sees: claimed presses left out
  bool claimed = false;
  std::set<std::string> keysQueued, keysThisFrame;
};

InputState& S() {
  static InputState s;
  return s;
}

}  // namespace

void Input::Press(Vec2 p) { S().queue.push_back({RawEvent::Press, p}); }
void Input::Move(Vec2 p) { S().queue.push_back({RawEvent::Move, p}); }
void Input::Release(Vec2 p) { S().queue.push_back({RawEvent::Release, p}); }

void Input::Sample() {
  InputState& s = S();
  s.state.downThisFrame = false;
  s.state.upThisFrame = false;
  s.game.downThisFrame = false;
  s.game.upThisFrame = false;
  // A press and release between two frames still give one frame of "down" and "up".
  for (const RawEvent& e : s.queue) {
    s.state.position = e.position;
    s.game.position = e.position;
    if (e.kind == RawEvent::Press && !s.state.held) {
      s.state.held = true;
      s.state.downThisFrame = true;
      s.game.held = true;
      s.game.downThisFrame = true;
    } else if (e.kind == RawEvent::Release && s.state.held) {
      s.state.held = false;
      s.state.upThisFrame = true;
      // The release of a claimed press belongs to the UI as well.
      if (s.claimed) {
        s.claimed = false;
      } else {
        s.game.held = false;
        s.game.upThisFrame = true;
      }
    }
  }
  s.queue.clear();
  s.keysThisFrame.swap(s.keysQueued);
  s.keysQueued.clear();
}

void Input::Reset() { S() = InputState{}; }

const PointerState& Input::pointer() { return S().game; }
const PointerState& Input::rawPointer() { return S().state; }

void Input::ClaimPress() {
  InputState& s = S();
  if (s.state.held) {
    // The press in progress; an earlier press released this frame keeps its "up".
    s.claimed = true;
    s.game.held = false;
    s.game.downThisFrame = false;
  } else if (s.state.downThisFrame) {
    // Pressed and released since the last frame: the whole tap is the UI's.
    s.game.downThisFrame = false;
    s.game.upThisFrame = false;
  }
}

bool Input::pressClaimed() { return S().claimed; }

void Input::KeyDown(const char* name) { S().keysQueued.insert(name); }
bool Input::GetKeyDown(const char* name) { return S().keysThisFrame.count(name) > 0; }

}  // namespace pel
