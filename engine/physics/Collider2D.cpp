/*
 * Holds what the collider types share: settings, point and bounds queries, and joining or leaving
 * the PhysicsWorld. Setters record changes as flags in sim_ instead of calling the world. Queries
 * take the LocalShapes of the derived class and apply the current transform.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace pel {
namespace {

// Convex, counter-clockwise piece; points on an edge count as inside.
bool InConvex(const std::vector<Vec2>& poly, Vec2 p) {
  const std::size_t n = poly.size();
  if (n < 3) return false;
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 a = poly[i], b = poly[(i + 1) % n];
    Vec2 e = b - a;
    // The cross product grows with edge length, so the tolerance does too: for the edge (2, 0) it
    // is 0.00002, which admits points 0.00001 outside.
    float slack = 1e-5f * (std::abs(e.x) + std::abs(e.y));
    if (Vec2::Cross(e, p - a) < -slack) return false;
  }
  return true;
}

// A circle stays a circle under uneven scale by using the larger factor: scale (-3, 2) gives 3.
float MaxAbsScale(const Transform& t) {
  Vec3 s = t.lossyScale();
  return std::max(std::abs(s.x), std::abs(s.y));
}

}  // namespace

Collider2D::~Collider2D() {
  if (sim_.registered)
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->Remove(this, false);
}

void Collider2D::SetIsTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  if (sim_.registered) {
    sim_.triggerChanged = true;
    sim_.dirty = true;
  }
}

void Collider2D::SetFriction(float friction) {
  // Negative values become 0, and so does NaN, since std::max keeps its first argument when the
  // comparison is false.
  friction_ = std::max(0.f, friction);
  sim_.dirty = true;
}

void Collider2D::SetBounciness(float bounciness) {
  bounciness_ = std::max(0.f, bounciness);
  sim_.dirty = true;
}

void Collider2D::SetDensity(float density) {
  density_ = std::max(0.f, density);
  sim_.dirty = true;
}

void Collider2D::SetOffset(Vec2 offset) {
  if (offset == offset_) return;
  offset_ = offset;
  ShapeChanged();
}

void Collider2D::ShapeChanged() {
  sim_.dirty = true;
  sim_.warned = false;
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  // The search starts at the collider's own object and goes up, so the nearest simulated body
  // wins; bodies that are not simulated are passed over.
  for (const GameObject* o = gameObject(); o;
       o = o->transform().parent() ? o->transform().parent()->gameObject() : nullptr)
    for (Rigidbody2D* rb : o->GetComponents<Rigidbody2D>())
      if (rb->isSimulated()) return rb;
  return nullptr;
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const {
  if (!gameObject()) return false;
  const Transform& t = transform();
  const auto& shapes = LocalShapes();
  if (shapes.empty()) return false;
  Vec3 s = t.lossyScale();
  // A zero x or y scale flattens polygons, so they contain no point. Circles are tested in world
  // space and need no inverse.
  bool invertible = s.x != 0 && s.y != 0;
  Vec2 local = invertible ? t.InverseTransformPoint(worldPoint) : Vec2{};
  for (const LocalShape& shape : shapes) {
    if (shape.isCircle()) {
      Vec2 c = t.TransformPoint(shape.center);
      float r = shape.radius * MaxAbsScale(t);
      if ((worldPoint - c).SqrLength() <= r * r * (1 + 1e-6f)) return true;
    } else if (invertible && InConvex(shape.polygon, local)) {
      return true;
    }
  }
  return false;
}

Bounds2D Collider2D::bounds() const {
  if (!gameObject()) return {};
  const Transform& t = transform();
  const auto& shapes = LocalShapes();
  Vec2 at = t.position().xy();
  // Without shapes the bounds shrink to the object's position.
  if (shapes.empty()) return {at, at};
  // Starts inside out, so the first point sets both corners.
  Bounds2D b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
  auto grow = [&b](Vec2 p) {
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
  };
  const float scale = MaxAbsScale(t);
  for (const LocalShape& shape : shapes) {
    if (shape.isCircle()) {
      Vec2 c = t.TransformPoint(shape.center);
      float r = shape.radius * scale;
      grow(c - Vec2{r, r});
      grow(c + Vec2{r, r});
    } else {
      // The transform keeps straight edges straight, so the corners alone bound the polygon.
      for (Vec2 p : shape.polygon) grow(t.TransformPoint(p));
    }
  }
  return b;
}

void Collider2D::OnEnable() { PhysicsWorld::Get().Add(this); }

void Collider2D::OnDisable() {
  // Find can return null, in which case there is no world to leave.
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->Remove(this);
}

}  // namespace pel
