#pragma once
// The floating debug button of a debug build: frame rate and app version, dragged anywhere with
// the pointer, and a tap (a press and release without a drag) opens the debug console on its
// options tab. The first one created lives across scene loads under its debug root (its parent
// object, or its own); in a release build it destroys itself at once. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"

namespace pel {
class Text;
}

class DebugEntry : public pel::Component {
 public:
  pel::Handle<pel::Text> _txtFPS;   // authored
  pel::Handle<pel::Text> _txtInfo;  // authored
  int frameCount = 0;
  float time = 0;
  pel::Handle<pel::GameObject> rootObject;
  bool _onDraging = false;

  static DebugEntry* Inst();
  // Not a release build (PelmoraSetting's releaseBuild).
  static bool IsDebugMode();
  // Deactivates the debug root; a failure (no button) goes to standard output.
  static void Hide();

  // The read-out's colour for a frame rate: green from 30, yellow above 15, red otherwise.
  static pel::Color RateColor(float rate);

  void ShowDebugConsole();

  static void Reflect(pel::Fields<DebugEntry>& f);
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void Update() override;
  void OnUIPointerDown(const pel::PointerEventData& e) override;
  void OnUIDrag(const pel::PointerEventData& e) override;
  void OnUIPointerUp(const pel::PointerEventData& e) override;

 private:
  bool enabledOnce_ = false;
  static inline pel::Handle<DebugEntry> _instance;
};
