#pragma once
// A 2D affine map, p' = (a*x + c*y + tx, b*x + d*y + ty). Used for world-to-pixel views and
// for placing images; composition reads right to left: (A * B)(p) == A(B(p)).
#include <cmath>

#include "engine/core/Math.h"

namespace pel {

struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static constexpr Affine2 Identity() { return {}; }
  static constexpr Affine2 Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static constexpr Affine2 Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Counter-clockwise in a y-up frame.
  static Affine2 Rotation(float radians) {
    float cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
  }
  // The map that sends (0,0), (1,0) and (0,1) to origin, origin + ex and origin + ey.
  static constexpr Affine2 FromBasis(Vec2 origin, Vec2 ex, Vec2 ey) {
    return {ex.x, ex.y, ey.x, ey.y, origin.x, origin.y};
  }

  constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  constexpr Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  constexpr float Determinant() const { return a * d - b * c; }
  // The inverse map; a singular map gives the identity.
  Affine2 Inverse() const {
    float det = Determinant();
    if (std::fabs(det) < 1e-20f) return {};
    float id = 1.0f / det;
    Affine2 r{d * id, -b * id, -c * id, a * id, 0, 0};
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
  }
};

}  // namespace pel
