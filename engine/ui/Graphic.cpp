/*
 * Gives canvas graphics their final colour, with only alpha clamped to 0..1, and the default
 * rectangle hit test.
 */
#include "engine/ui/Graphic.h"

namespace pel {

Color Graphic::DrawColor(float groupAlpha) const {
  return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, Clamp01(color.a * tint_.a * groupAlpha)};
}

bool Graphic::HitTest(const UiSpace& space, Vec2 screen) const { return space.ScreenRect().Contains(screen); }

}  // namespace pel
