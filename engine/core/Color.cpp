/*
 * Blends colours and converts between RGB and HSV, with hue as a fraction of a full turn.
 */
#include "engine/core/Math.h"

#include <algorithm>

namespace pel {

Color Color::Lerp(Color a, Color b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Color::HSVToRGB(float h, float s, float v) {
  // Hue wraps instead of clamping: -0.25 becomes 0.75.
  h = h - std::floor(h);
  s = Clamp01(s);
  if (s <= 0) return {v, v, v, 1};
  float hh = h * 6.f;
  // A tiny negative hue can round to exactly 1 above, so hh is 6; the remainder brings it back to
  // sector 0.
  int sector = static_cast<int>(hh) % 6;
  float f = hh - std::floor(hh);
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
  }
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
  float mx = std::max({c.r, c.g, c.b});
  float mn = std::min({c.r, c.g, c.b});
  float d = mx - mn;
  v = mx;
  s = mx > 0 ? d / mx : 0;
  if (d <= 0) {
    h = 0;
    return;
  }
  // The 6 keeps hue from going negative: (1, 0, 0.5) gives -0.5 + 6 = 5.5, then about 0.917.
  if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.f : 0.f);
  else if (mx == c.g) h = (c.b - c.r) / d + 2.f;
  else h = (c.r - c.g) / d + 4.f;
  h /= 6.f;
}

}  // namespace pel
