#pragma once
// Components the UI tests bind buttons to and watch the pointer with.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Messages.h"

namespace pel::test {

// Methods that buttons in the test scenes call by name.
class ClickReceiver : public Component {
 public:
  int level = 0;
  bool flag = false;
  int pings = 0;
  std::vector<std::string> calls;

  static void Reflect(Fields<ClickReceiver>& f) {
    f.Method("SetLevel", &ClickReceiver::SetLevel)
        .Method("SetFlag", &ClickReceiver::SetFlag)
        .Method("Ping", &ClickReceiver::Ping)
        .Method("HintOnClick", static_cast<void (ClickReceiver::*)(int)>(&ClickReceiver::HintOnClick))
        .Method("HintOnClick", static_cast<void (ClickReceiver::*)(bool)>(&ClickReceiver::HintOnClick));
  }
  void SetLevel(int v) {
    level = v;
    calls.push_back("SetLevel(" + std::to_string(v) + ")");
  }
  void SetFlag(bool v) {
    flag = v;
    calls.push_back(std::string("SetFlag(") + (v ? "true" : "false") + ")");
  }
  void Ping() {
    ++pings;
    calls.push_back("Ping()");
  }
  void HintOnClick(int v) { calls.push_back("HintOnClick(int " + std::to_string(v) + ")"); }
  void HintOnClick(bool v) { calls.push_back(std::string("HintOnClick(bool ") + (v ? "true" : "false") + ")"); }
};

// What game code sees of the pointer, frame by frame.
class GamePointerProbe : public Component {
 public:
  int downs = 0, ups = 0, heldFrames = 0;
  int downsWithButtonSelected = 0;  // downs seen while the event system had a selection
  void Update() override;
};

// Presses that reach an object's collider.
class TapProbe : public Component {
 public:
  int taps = 0;
  void OnPointerDown() override { ++taps; }
};

// The UI pointer messages an element receives.
class UiPointerProbe : public Component {
 public:
  std::vector<std::string> events;
  Vec2 lastDelta;
  void OnUIPointerDown(const PointerEventData&) override { events.push_back("down"); }
  void OnUIDrag(const PointerEventData& e) override {
    events.push_back("drag");
    lastDelta = e.delta;
  }
  void OnUIPointerUp(const PointerEventData&) override { events.push_back("up"); }
};

}  // namespace pel::test
