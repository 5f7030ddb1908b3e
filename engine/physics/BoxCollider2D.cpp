/*
 * Supplies the box as one four-cornered polygon, rebuilt lazily when size or offset differs from
 * the cached values.
 */
#include "engine/physics/BoxCollider2D.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"

namespace pel {

void BoxCollider2D::SetSize(Vec2 size) {
  if (size == size_) return;
  size_ = size;
  ShapeChanged();
}

const std::vector<Collider2D::LocalShape>& BoxCollider2D::LocalShapes() const {
  // Compares values because Reflect exposes size_ directly, bypassing SetSize.
  if (cacheValid_ && cachedSize_ == size_ && cachedOffset_ == offset()) return shapes_;
  cacheValid_ = true;
  cachedSize_ = size_;
  cachedOffset_ = offset();
  shapes_.clear();
  // The absolute value keeps the corners counter-clockwise for negative sizes, as InConvex
  // requires.
  float hx = std::abs(size_.x) * 0.5f, hy = std::abs(size_.y) * 0.5f;
  if (hx > 0 && hy > 0 && std::isfinite(hx) && std::isfinite(hy)) {
    Vec2 c = offset();
    LocalShape s;
    s.polygon = {c + Vec2{-hx, -hy}, c + Vec2{hx, -hy}, c + Vec2{hx, hy}, c + Vec2{-hx, hy}};
    s.center = c;
    shapes_.push_back(std::move(s));
  }
  return shapes_;
}

void BoxCollider2D::Reflect(Fields<BoxCollider2D>& f) {
  ReflectCollider(f);
  f.Add("size", &BoxCollider2D::size_);
}

}  // namespace pel
