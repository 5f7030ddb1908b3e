#pragma once
// A rectangle of plain colour, or a sprite tinted by the colour, with optional rounded corners
// and a horizontal fill: fillAmount 0..1 shows that share of the width from the fill origin
// (left, or right), which is how bars drain.
#include <memory>

#include "engine/ui/Graphic.h"

namespace pel {

class Sprite;

class Image : public Graphic {
 public:
  enum class FillOrigin { Left = 0, Right = 1 };

  float fillAmount = 1;
  FillOrigin fillOrigin = FillOrigin::Left;
  float cornerRadius = 0;          // canvas units
  std::shared_ptr<Sprite> sprite;  // none: plain colour
  bool preserveAspect = false;     // fit the sprite inside the rectangle

  static void Reflect(Fields<Image>& f);

  void SetFillAmount(float amount) { fillAmount = Clamp01(amount); }
  void Paint(UiDrawList& out, const UiSpace& space, float groupAlpha) const override;
};

}  // namespace pel
