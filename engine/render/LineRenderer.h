#pragma once
// A stroke through a list of points: widths and colours go from start to end along the line's
// length, optionally closed (loop), in world space or in the object's local space. Corners and
// ends are round when numCornerVertices / numCapVertices are above 0 (the count is a quality
// hint; the arcs are always smooth), bevelled and flat otherwise. A dotted material draws
// dashes of its dashLength with gaps of its gapLength.
#include <vector>

#include "engine/render/Renderer.h"

namespace pel {

class LineRenderer : public Renderer {
 public:
  float startWidth = 0.1f, endWidth = 0.1f;  // world units
  Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 1};
  bool loop = false;
  bool useWorldSpace = true;
  int numCornerVertices = 4;
  int numCapVertices = 4;

  static void Reflect(Fields<LineRenderer>& f);  // also "positions": [[x, y, z], ...]

  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Grows with points at the origin, or drops points from the end.
  void SetPositionCount(int count);
  // Out-of-range indexes are ignored (logged once per renderer).
  void SetPosition(int index, Vec3 position);
  Vec3 GetPosition(int index) const;
  void SetPositions(std::vector<Vec3> positions) { positions_ = std::move(positions); }
  const std::vector<Vec3>& positions() const { return positions_; }
  void SetWidth(float w) { startWidth = endWidth = w; }
  void SetColor(Color c) { startColor = endColor = c; }

  // The positions in world space.
  std::vector<Vec2> WorldPoints() const;

  std::optional<RectF> bounds() const override;
  void Draw(const RenderContext& ctx) override;

 private:
  std::vector<Vec3> positions_;
  bool warnedIndex_ = false;
};

}  // namespace pel
