#pragma once
// Plane geometry for fitting a face inside a drawn outline: whether a convex quad lies wholly
// inside a simple polygon (either winding, concave allowed), and the polygon's pole of
// inaccessibility (the inside point farthest from the outline).
#include <array>
#include <vector>

#include "engine/core/Math.h"

namespace FaceFit {

using Quad = std::array<pel::Vec2, 4>;

// Even-odd rule; points on the outline count as outside.
bool PointInPolygon(pel::Vec2 p, const std::vector<pel::Vec2>& polygon);

// Distance from p to the nearest edge of the closed polygon.
float DistanceToOutline(pel::Vec2 p, const std::vector<pel::Vec2>& polygon);

// True when every corner of the convex quad is inside the polygon and no edge of the polygon
// touches an edge of the quad, so nothing of the outline reaches into it.
bool QuadInsidePolygon(const Quad& quad, const std::vector<pel::Vec2>& polygon);

// The inside point farthest from the outline, to within precision; for a polygon without
// area (fewer than three points, all on a line) the centre of its bounding box.
pel::Vec2 PoleOfInaccessibility(const std::vector<pel::Vec2>& polygon, float precision);

}  // namespace FaceFit
