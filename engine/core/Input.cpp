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
  PointerState state;
  std::set<std::string> keysQueued, keysThisFrame;
  std::string textQueued, textThisFrame;
  float scrollQueued = 0, scrollThisFrame = 0;
  bool swallowed = false;
  PointerState hidden;  // what readers see while swallowed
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
  s.swallowed = false;
  s.state.downThisFrame = false;
  s.state.upThisFrame = false;
  // A press and release between two frames still give one frame of "down" and "up".
  for (const RawEvent& e : s.queue) {
    s.state.position = e.position;
    if (e.kind == RawEvent::Press && !s.state.held) {
      s.state.held = true;
      s.state.downThisFrame = true;
    } else if (e.kind == RawEvent::Release && s.state.held) {
      s.state.held = false;
      s.state.upThisFrame = true;
    }
  }
  s.queue.clear();
  s.scrollThisFrame = s.scrollQueued;
  s.scrollQueued = 0;
  s.keysThisFrame.swap(s.keysQueued);
  s.keysQueued.clear();
  s.textThisFrame.swap(s.textQueued);
  s.textQueued.clear();
}

void Input::Reset() { S() = InputState{}; }

void Input::Swallow() {
  InputState& s = S();
  s.swallowed = true;
  s.hidden = PointerState{};
  s.hidden.position = s.state.position;
}

bool Input::swallowed() { return S().swallowed; }

const PointerState& Input::pointer() {
  const InputState& s = S();
  return s.swallowed ? s.hidden : s.state;
}

void Input::Scroll(float steps) { S().scrollQueued += steps; }
float Input::scrollDelta() {
  const InputState& s = S();
  return s.swallowed ? 0.f : s.scrollThisFrame;
}

void Input::KeyDown(const char* name) { S().keysQueued.insert(name); }
bool Input::GetKeyDown(const char* name) {
  const InputState& s = S();
  return !s.swallowed && s.keysThisFrame.count(name) > 0;
}

void Input::TypeText(const std::string& utf8) { S().textQueued += utf8; }
const std::string& Input::typedText() {
  static const std::string none;
  const InputState& s = S();
  return s.swallowed ? none : s.textThisFrame;
}

}  // namespace pel
