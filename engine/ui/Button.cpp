/*
 * Keeps a button's tint in step with its state and forwards clicks to its event. SetPressed, Awake
 * and LateUpdate go through ApplyTint, which works out the colour afresh from IsInteractable and
 * the pressed flag.
 */
#include "engine/ui/Button.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace pel {

void Button::Reflect(Fields<Button>& f) {
  f.Add("interactable", &Button::interactable)
      .Add("targetGraphic", &Button::targetGraphic)
      .Add("normalColor", &Button::normalColor)
      .Add("pressedColor", &Button::pressedColor)
      .Add("disabledColor", &Button::disabledColor)
      .Add("onClick", &Button::onClick);
}

bool Button::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  for (const Transform* t = &transform(); t; t = t->parent())
    for (auto* g : t->gameObject()->GetComponents<CanvasGroup>())
      if (g->enabled() && !g->interactable) return false;
  return true;
}

// Does not test IsInteractable; a caller that cares has to ask first.
void Button::Click() { onClick.Invoke(); }

Graphic* Button::Target() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

void Button::ApplyTint() {
  Graphic* g = Target();
  if (!g) return;
  // The disabled tint wins over the pressed one.
  g->SetTint(!IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor);
}

void Button::SetPressed(bool pressed) {
  pressed_ = pressed;
  ApplyTint();
}

void Button::Awake() { ApplyTint(); }

void Button::OnDisable() {
  pressed_ = false;
  // Sets the normal colour directly, since ApplyTint would choose the disabled tint for a button
  // that is not active and enabled.
  if (Graphic* g = Target()) g->SetTint(normalColor);
}

// Interactable may change from code at any time; the tint follows before the frame is drawn.
void Button::LateUpdate() { ApplyTint(); }

}  // namespace pel
