#pragma once
// Inside the renderers: an object's world placement in the plane as an affine map, and the
// bounds of a local rectangle under such a map. Not part of the public API.
#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/render/Affine2.h"
#include "engine/render/Rect.h"

namespace pel {

// Local x, y to world x, y, through the parents' positions, rotations and scales: the origin
// and the two unit points as Transform::TransformPoint places them, carried up the parents
// together so that each one's rotation is worked out once (the very same arithmetic per point).
inline Affine2 WorldAffine(const Transform& t) {
  Vec2 p[3] = {{0, 0}, {1, 0}, {0, 1}};
  for (const Transform* u = &t; u; u = u->parent()) {
    const Vec3 s = u->localScale();
    const float rad = u->localRotation() * kDeg2Rad;
    const float c = std::cos(rad), sn = std::sin(rad);
    const Vec3 lp = u->localPosition();
    for (Vec2& q : p) {
      const float x = q.x * s.x, y = q.y * s.y;
      q = {lp.x + x * c - y * sn, lp.y + x * sn + y * c};
    }
  }
  return Affine2::FromBasis(p[0], p[1] - p[0], p[2] - p[0]);
}

inline RectF TransformRect(const Affine2& m, const RectF& r) {
  Vec2 c[4] = {m.Apply(r.min()), m.Apply({r.xMax(), r.yMin()}), m.Apply(r.max()), m.Apply({r.xMin(), r.yMax()})};
  RectF out = RectF::MinMax(c[0], c[0]);
  for (int i = 1; i < 4; ++i) out = out.Encapsulate(c[i]);
  return out;
}

}  // namespace pel
