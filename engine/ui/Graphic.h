#pragma once
// Base of the drawable canvas elements (Image, Text): a colour, and whether the element takes
// pointer presses (raycastTarget). A Button sets the press tint, which multiplies the colour.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/ui/RectTransform.h"

namespace pel {

struct UiDrawList;

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  // The press tint of a Button; white when no button tints this graphic.
  Color tint() const { return tint_; }
  void SetTint(Color c) { tint_ = c; }
  // Colour to draw with: colour x tint, alpha times the inherited canvas-group alpha.
  Color DrawColor(float groupAlpha) const;

  // Appends this element's drawing for its placement; alpha is the inherited group alpha.
  virtual void Paint(UiDrawList& out, const UiSpace& space, float groupAlpha) const = 0;
  // Whether a screen point hits the element (its rectangle by default).
  virtual bool HitTest(const UiSpace& space, Vec2 screen) const;

 protected:
  template <class C>
  static void ReflectGraphic(Fields<C>& f) {
    f.Add("color", &Graphic::color).Add("raycastTarget", &Graphic::raycastTarget);
  }

 private:
  Color tint_{1, 1, 1, 1};
};

}  // namespace pel
