#include "engine/render/ViewStretch.h"

#include <algorithm>

namespace pel {

namespace {

// Where a coordinate v of the span [lo, hi] lands when the span becomes [newLo, newHi]: the
// bands of `border` at either end move rigidly, the middle stretches evenly.
float Slice(float v, float lo, float hi, float newLo, float newHi, float border) {
  if (newLo == lo && newHi == hi) return v;
  const float b = std::clamp(border, 0.0f, (hi - lo) * 0.5f);
  if (v <= lo + b) return v + (newLo - lo);
  if (v >= hi - b) return v + (newHi - hi);
  const float t = (v - (lo + b)) / ((hi - b) - (lo + b));
  return (newLo + b) + t * ((newHi - b) - (newLo + b));
}

}  // namespace

void ViewStretch::Reflect(Fields<ViewStretch>& f) {
  ReflectFitter(f);
  f.Add("left", &ViewStretch::left)
      .Add("right", &ViewStretch::right)
      .Add("top", &ViewStretch::top)
      .Add("bottom", &ViewStretch::bottom)
      .Add("border", &ViewStretch::border);
}

Mesh ViewStretch::Build(const Mesh& authored, const RectF& view) const {
  Mesh out = authored;
  const auto bounds = authored.bounds();
  if (!bounds) return out;
  const float x0 = bounds->xMin(), x1 = bounds->xMax(), y0 = bounds->yMin(), y1 = bounds->yMax();
  const float nx0 = left ? std::min(x0, view.xMin()) : x0, nx1 = right ? std::max(x1, view.xMax()) : x1;
  const float ny0 = bottom ? std::min(y0, view.yMin()) : y0, ny1 = top ? std::max(y1, view.yMax()) : y1;
  for (Vec3& v : out.vertices) {
    v.x = Slice(v.x, x0, x1, nx0, nx1, border);
    v.y = Slice(v.y, y0, y1, ny0, ny1, border);
  }
  return out;
}

}  // namespace pel
