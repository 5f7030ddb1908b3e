#pragma once
// A collider made of one or more closed outlines in the object's local space. Each path may
// have either winding and may be concave; it is split into convex pieces (Triangulator) for
// the physics world. Paths are separate solids: a path inside another adds nothing and is no
// hole. An outline that encloses no area (fewer than 3 distinct points, all on one line)
// collides nowhere. The path is closed from its last point back to the first; no closing
// point is stored.
//
// Authored field (JSON): "paths", a list of point lists, plus the Collider2D fields.
#include <vector>

#include "engine/physics/Collider2D.h"

namespace pel {

class PolygonCollider2D final : public Collider2D {
 public:
  PolygonCollider2D() = default;

  // A new collider has one empty path. Growing adds empty paths; shrinking drops the last ones.
  int pathCount() const { return static_cast<int>(paths_.size()); }
  void SetPathCount(int count);
  // Out-of-range indexes are logged; GetPath then gives an empty path and SetPath does nothing.
  const std::vector<Vec2>& GetPath(int index) const;
  void SetPath(int index, std::vector<Vec2> points);
  // Path 0.
  const std::vector<Vec2>& points() const { return paths_.empty() ? Empty() : paths_.front(); }
  void SetPoints(std::vector<Vec2> points);
  // Points over all paths.
  int GetTotalPointCount() const;

  const std::vector<LocalShape>& LocalShapes() const override;
  int outlinePointCount() const override { return GetTotalPointCount(); }

  static void Reflect(Fields<PolygonCollider2D>& f);

 private:
  static const std::vector<Vec2>& Empty();
  std::vector<std::vector<Vec2>> paths_ = std::vector<std::vector<Vec2>>(1);
  // The pieces of paths_ as last split; compared with the live paths on use, so a JSON load
  // into paths_ is seen too.
  mutable std::vector<std::vector<Vec2>> cachedPaths_;
  mutable Vec2 cachedOffset_;
  mutable bool cacheValid_ = false;
  mutable std::vector<LocalShape> shapes_;
};

}  // namespace pel
