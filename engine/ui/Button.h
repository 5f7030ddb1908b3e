#pragma once
// A pressable element. A press on it (or on a child that is not a button of its own) selects
// it, so the game can tell the pointer is busy with the UI; releasing over the same button
// clicks it: onClick runs. While pressed its target graphic (by default the first graphic on
// its object) is tinted; a button that is not interactable, or sits under a canvas group that
// is not, shows the disabled tint and neither selects nor clicks.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/ui/ButtonClickEvent.h"

namespace pel {

class Graphic;

class Button : public Component {
 public:
  bool interactable = true;
  Handle<Graphic> targetGraphic;
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  ButtonClickEvent onClick;

  static void Reflect(Fields<Button>& f);

  // Interactable here and in every canvas group above, on an active object.
  bool IsInteractable() const;
  // Held down by the pointer right now.
  bool isPressed() const { return pressed_; }
  // Runs onClick as a click would (for code that drives the UI).
  void Click();

  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;

  // Set by the event system.
  void SetPressed(bool pressed);

 private:
  Graphic* Target() const;
  void ApplyTint();
  bool pressed_ = false;
};

}  // namespace pel
