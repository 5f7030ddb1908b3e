/*
 * Supplies the circle as one local shape, rebuilt lazily when radius or offset differs from the
 * cached values.
 */
#include "engine/physics/CircleCollider2D.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"

namespace pel {

void CircleCollider2D::SetRadius(float radius) {
  if (radius == radius_) return;
  radius_ = radius;
  ShapeChanged();
}

const std::vector<Collider2D::LocalShape>& CircleCollider2D::LocalShapes() const {
  if (cacheValid_ && cachedRadius_ == radius_ && cachedOffset_ == offset()) return shapes_;
  cacheValid_ = true;
  cachedRadius_ = radius_;
  cachedOffset_ = offset();
  shapes_.clear();
  // A zero, negative, infinite or NaN radius leaves the list empty, so the collider has no shape.
  if (radius_ > 0 && std::isfinite(radius_)) {
    LocalShape s;
    s.center = offset();
    s.radius = radius_;
    shapes_.push_back(std::move(s));
  }
  return shapes_;
}

void CircleCollider2D::Reflect(Fields<CircleCollider2D>& f) {
  ReflectCollider(f);
  f.Add("radius", &CircleCollider2D::radius_);
}

}  // namespace pel
