#pragma once
// Checks a convex outline before it becomes a Box2D polygon. The system's Box2D aborts the
// process on a polygon it cannot hull (corners closer than its weld distance, all corners on
// a line, no area, more than 8 corners); this check is stricter than Box2D's own, so an outline
// it accepts is one Box2D takes as it is.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace pel {

class PolygonGuard {
 public:
  // Corners closer than this are welded into one (Box2D welds at half its linear slop).
  static constexpr float kWeldDistance = 0.00375f;
  // Pieces with less area than this are dropped: too thin to collide usefully.
  static constexpr double kMinArea = 1e-5;
  static constexpr int kMaxVertices = 8;

  // Replaces corners by their convex hull, counter-clockwise, welded. False (corners left
  // unspecified, why set when given) when the result is no usable polygon.
  static bool Prepare(std::vector<Vec2>& corners, std::string* why = nullptr);
  // A circle radius Box2D can take.
  static bool RadiusOk(float radius) { return radius >= kWeldDistance && radius < 1e6f; }
};

}  // namespace pel
