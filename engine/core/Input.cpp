/*
 * Gathers raw pointer, finger, wheel, key and text events into queues and turns them, once per
 * Sample call, into a snapshot that stays fixed until the next call. The feeding calls touch only
 * the queues, so nothing they add is readable before Sample runs. Both sides share one state
 * object. Swallow leaves the snapshot intact and sets a flag that the readers check, which the
 * next Sample clears.
 */
#include "engine/core/Input.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace pel {
namespace {

struct RawEvent {
  enum Kind { Press, Move, Release } kind;
  Vec2 position;
};

struct FingerEvent {
  RawEvent::Kind kind;
  long long id;
  Vec2 position;
};

struct InputState {
  std::vector<RawEvent> queue;
  std::vector<FingerEvent> fingerQueue;
  std::vector<Touch> touches;
  PointerState state;
  std::set<std::string> keysQueued, keysThisFrame;
  std::string textQueued, textThisFrame;
  float scrollQueued = 0, scrollThisFrame = 0;
  bool textWanted = false;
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
    // The held check makes a repeated press or a stray release move the position only. Down and up
    // can both be set in one frame: held before, then Release and Press queued, ends with held,
    // down and up all true.
    if (e.kind == RawEvent::Press && !s.state.held) {
      s.state.held = true;
      s.state.downThisFrame = true;
    } else if (e.kind == RawEvent::Release && s.state.held) {
      s.state.held = false;
      s.state.upThisFrame = true;
    }
  }
  s.queue.clear();
  // Fingers lifted last frame are gone; this frame's events then apply in order.
  std::erase_if(s.touches, [](const Touch& t) { return t.upThisFrame; });
  for (Touch& t : s.touches) t.downThisFrame = false;
  for (const FingerEvent& e : s.fingerQueue) {
    // An entry already lifted is skipped, so an id that comes down again in the same frame gets a
    // second entry: down, up, down of finger 7 lists one lifted touch and one new one.
    auto it = std::find_if(s.touches.begin(), s.touches.end(),
                           [&](const Touch& t) { return t.id == e.id && !t.upThisFrame; });
    if (e.kind == RawEvent::Press) {
      if (it == s.touches.end()) s.touches.push_back({e.id, e.position, true, false});
      else it->position = e.position;
    } else if (it != s.touches.end()) {
      it->position = e.position;
      if (e.kind == RawEvent::Release) it->upThisFrame = true;
    }
  }
  s.fingerQueue.clear();
  s.scrollThisFrame = s.scrollQueued;
  s.scrollQueued = 0;
  // The swap leaves last frame's keys in the queue, so it must be cleared or they would come back
  // on the next call; the text below works the same way.
  s.keysThisFrame.swap(s.keysQueued);
  s.keysQueued.clear();
  s.textThisFrame.swap(s.textQueued);
  s.textQueued.clear();
}

// Drops queued events and the text input request too, not just this frame's values.
void Input::Reset() { S() = InputState{}; }

void Input::Swallow() {
  InputState& s = S();
  s.swallowed = true;
  // Only the copy is blanked: a button held throughout reads held again after the next Sample,
  // with no new down.
  s.hidden = PointerState{};
  s.hidden.position = s.state.position;
}

bool Input::swallowed() { return S().swallowed; }

const PointerState& Input::pointer() {
  const InputState& s = S();
  return s.swallowed ? s.hidden : s.state;
}

void Input::FingerDown(long long id, Vec2 p) { S().fingerQueue.push_back({RawEvent::Press, id, p}); }
void Input::FingerMove(long long id, Vec2 p) { S().fingerQueue.push_back({RawEvent::Move, id, p}); }
void Input::FingerUp(long long id, Vec2 p) { S().fingerQueue.push_back({RawEvent::Release, id, p}); }

const std::vector<Touch>& Input::touches() {
  static const std::vector<Touch> none;
  const InputState& s = S();
  return s.swallowed ? none : s.touches;
}

int Input::touchCount() {
  int n = 0;
  for (const Touch& t : touches()) n += t.upThisFrame ? 0 : 1;
  return n;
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

void Input::SetTextInputWanted(bool wanted) { S().textWanted = wanted; }
bool Input::textInputWanted() { return S().textWanted; }

}  // namespace pel
