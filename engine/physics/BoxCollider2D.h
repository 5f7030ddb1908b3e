#pragma once
// An axis-aligned box in the object's local space, centred on the collider's offset, for level
// design. A size with a zero component collides nowhere.
//
// Authored field (JSON): "size" (default [1, 1]), plus the Collider2D fields.
#include <vector>

#include "engine/physics/Collider2D.h"

namespace pel {

class BoxCollider2D final : public Collider2D {
 public:
  BoxCollider2D() = default;

  Vec2 size() const { return size_; }
  void SetSize(Vec2 size);

  const std::vector<LocalShape>& LocalShapes() const override;

  static void Reflect(Fields<BoxCollider2D>& f);

 private:
  Vec2 size_{1, 1};
  mutable Vec2 cachedSize_, cachedOffset_;
  mutable bool cacheValid_ = false;
  mutable std::vector<LocalShape> shapes_;
};

}  // namespace pel
