#pragma once
// Inside the renderers: an object's world placement in the plane as an affine map, and the
// bounds of a local rectangle under such a map. Not part of the public API.
#include "engine/core/Transform.h"
#include "engine/render/Affine2.h"
#include "engine/render/Rect.h"

namespace pel {

// Local x, y to world x, y, through the parents' positions, rotations and scales.
inline Affine2 WorldAffine(const Transform& t) {
  Vec2 o = t.TransformPoint(Vec3{0, 0, 0}).xy();
  Vec2 ex = t.TransformPoint(Vec3{1, 0, 0}).xy() - o;
  Vec2 ey = t.TransformPoint(Vec3{0, 1, 0}).xy() - o;
  return Affine2::FromBasis(o, ex, ey);
}

inline RectF TransformRect(const Affine2& m, const RectF& r) {
  Vec2 c[4] = {m.Apply(r.min()), m.Apply({r.xMax(), r.yMin()}), m.Apply(r.max()), m.Apply({r.xMin(), r.yMax()})};
  RectF out = RectF::MinMax(c[0], c[0]);
  for (int i = 1; i < 4; ++i) out = out.Encapsulate(c[i]);
  return out;
}

}  // namespace pel
