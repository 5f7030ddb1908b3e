#pragma once
// A circle in the object's local space, centred on the collider's offset, for level design.
// Its world radius is the radius times the larger of the object's x and y scale.
//
// Authored field (JSON): "radius" (default 0.5), plus the Collider2D fields.
#include <vector>

#include "engine/physics/Collider2D.h"

namespace pel {

class CircleCollider2D final : public Collider2D {
 public:
  CircleCollider2D() = default;

  float radius() const { return radius_; }
  void SetRadius(float radius);

  const std::vector<LocalShape>& LocalShapes() const override;

  static void Reflect(Fields<CircleCollider2D>& f);

 private:
  float radius_ = 0.5f;
  mutable float cachedRadius_ = 0;
  mutable Vec2 cachedOffset_;
  mutable bool cacheValid_ = false;
  mutable std::vector<LocalShape> shapes_;
};

}  // namespace pel
