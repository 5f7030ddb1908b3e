#pragma once
// Routes the primary pointer (engine/core/Input.h) in the frame's UI-events phase, before any
// Update sees the frame's input.
//
// A press goes to the topmost raycast-target element of the shown canvases under the pointer:
// its components get OnUIPointerDown, then OnUIDrag each frame the held pointer moves, and
// OnUIPointerUp on release (wherever the pointer is then). A press on a button (the element or
// its nearest button above it) selects that button; releasing over the same button clicks it.
// Game code still sees every press in Input (a drawing game starts a stroke on any press and
// leaves it undrawn while a button is selected). A press on anything else clears the selection;
// unless a button took it, the object of the collider under it nearest to the camera (the main
// camera turns the point into world units) gets OnPointerDown, in this phase, before any Update.
//
// Game code checks currentSelectedGameObject() before it reacts to the pointer: it stays set
// after the click, until the next press elsewhere.
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Messages.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace pel {

class Button;
class GameObject;

class EventSystem : public FrameSystem {
 public:
  // The live runtime's event system; made on first use (a canvas makes it when it wakes).
  static EventSystem* current();

  void UiEvents() override;
  void OnSceneUnloaded() override;

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* object) { selected_ = object; }
  // The UI element that took the press in progress, or null.
  GameObject* pointerPress() const { return press_.get(); }
  // The topmost raycast-target element under a screen point, or null.
  static GameObject* RaycastUI(Vec2 screen);
  // True when a UI element is under the pointer now.
  bool IsPointerOverGameObject() const;

  // Taps the element at an object path ("Canvas/Panel/Button") as a player would: a press and
  // a release at the centre of its rectangle, fed to the input for the next frame, so the
  // element, its button and the game see exactly what a quick tap gives. Fails (false, logged)
  // when there is no such active object on a shown canvas, or when something else lies on top
  // of it at that point.
  bool PressPath(std::string_view path);

  // Runs before the other UI-phase systems, so they see which press the UI took.
  int Order() const override { return -100; }

  // Clicks since the runtime started, for tests and traces.
  long long clickCount() const { return clicks_; }

 private:
  void PointerDown(Vec2 position);
  void PointerUp(Vec2 position);
  void PointerDrag(Vec2 position);
  void WorldPress(Vec2 position);

  Handle<GameObject> selected_;
  Handle<GameObject> press_;
  Handle<Button> pressedButton_;
  Vec2 pressPosition_;
  Vec2 lastPosition_;
  bool pressActive_ = false;
  long long clicks_ = 0;
};

}  // namespace pel
