/*
 * Holds a polygon collider's outlines and turns them into the convex pieces used for collision.
 * The setters change paths_ and then call ShapeChanged; the splitting itself waits for
 * LocalShapes, which keeps its result until the paths or the offset differ. Reflect binds the same
 * paths_, so loaded outlines are picked up by that comparison too.
 */
#include "engine/physics/PolygonCollider2D.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Triangulator.h"

namespace pel {

// A function-local static, so the reference handed out by GetPath or points() outlives the
// collider.
const std::vector<Vec2>& PolygonCollider2D::Empty() {
  static const std::vector<Vec2> empty;
  return empty;
}

void PolygonCollider2D::SetPathCount(int count) {
  if (count < 0) {
    Debug::LogError("[Physics] PolygonCollider2D on '" + (gameObject() ? gameObject()->name() : std::string("?")) +
                    "': path count " + std::to_string(count) + " is negative; unchanged");
    return;
  }
  if (count == pathCount()) return;
  paths_.resize(std::size_t(count));
  ShapeChanged();
}

const std::vector<Vec2>& PolygonCollider2D::GetPath(int index) const {
  if (index < 0 || index >= pathCount()) {
    Debug::LogError("[Physics] PolygonCollider2D on '" + (gameObject() ? gameObject()->name() : std::string("?")) +
                    "': no path " + std::to_string(index) + " (" + std::to_string(pathCount()) + " paths)");
    return Empty();
  }
  return paths_[std::size_t(index)];
}

void PolygonCollider2D::SetPath(int index, std::vector<Vec2> points) {
  if (index < 0 || index >= pathCount()) {
    Debug::LogError("[Physics] PolygonCollider2D on '" + (gameObject() ? gameObject()->name() : std::string("?")) +
                    "': cannot set path " + std::to_string(index) + " (" + std::to_string(pathCount()) +
                    " paths); unchanged");
    return;
  }
  paths_[std::size_t(index)] = std::move(points);
  ShapeChanged();
}

// After SetPathCount(0) there is no path 0, so one is made before front() is used.
void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
  if (paths_.empty()) paths_.resize(1);
  paths_.front() = std::move(points);
  ShapeChanged();
}

int PolygonCollider2D::GetTotalPointCount() const {
  std::size_t n = 0;
  for (const auto& p : paths_) n += p.size();
  return static_cast<int>(n);
}

const std::vector<Collider2D::LocalShape>& PolygonCollider2D::LocalShapes() const {
  // The offset is part of the key because it is baked into the stored corners. A hit costs a
  // comparison of the points but no new triangulation.
  if (cacheValid_ && cachedOffset_ == offset() && cachedPaths_ == paths_) return shapes_;
  cacheValid_ = true;
  cachedOffset_ = offset();
  cachedPaths_ = paths_;
  shapes_.clear();
  const Vec2 off = offset();
  for (const auto& path : paths_) {
    // Box2D's limit is 8 corners a polygon. A piece holds indexes into the path as authored; a
    // path without area gives no pieces.
    for (const auto& piece : Triangulator::ConvexPieces(path, 8)) {
      LocalShape s;
      s.polygon.reserve(piece.size());
      Vec2 sum;
      for (int i : piece) {
        Vec2 p = path[std::size_t(i)] + off;
        s.polygon.push_back(p);
        sum += p;
      }
      // The mean of the corners, not the centroid of the area: (1,0), (4,0), (1,3) sum to (6,3)
      // and give (2,1).
      s.center = sum / float(piece.size());
      shapes_.push_back(std::move(s));
    }
  }
  return shapes_;
}

void PolygonCollider2D::Reflect(Fields<PolygonCollider2D>& f) {
  ReflectCollider(f);
  f.Add("paths", &PolygonCollider2D::paths_);
}

}  // namespace pel
