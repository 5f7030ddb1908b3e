/*
 * Two questions are answered here about a closed outline given as a list of points: does a quad
 * fit inside, and where is the most room. Both rest on the same point test and edge distance, and
 * the edge loops pair each point i with its predecessor j, starting from the last point to close
 * the outline. The roomiest point is found by a best-first search over squares that discards areas
 * which cannot beat the best point so far.
 */
#include "game/shapes/FaceFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace FaceFit {

using pel::Vec2;

namespace {

// Projects p onto the line and clamps to the segment's ends. For a (0,0), b (4,0), p (6,3), t is
// 24/16 = 1.5, clamped to 1, and the result is 4 + 9 = 13. A segment of zero length gives the
// distance to a.
float SegmentDistanceSq(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len = ab.SqrLength();
  float t = len > 0 ? Vec2::Dot(p - a, ab) / len : 0;
  t = std::clamp(t, 0.f, 1.f);
  return (a + ab * t - p).SqrLength();
}

// Positive when c lies left of the line from a to b, negative when right, zero when on it.
float Orient(Vec2 a, Vec2 b, Vec2 c) { return Vec2::Cross(b - a, c - a); }

// A bounding box test only; it is valid just for a p already known to lie on the line through a
// and b.
bool OnSegment(Vec2 a, Vec2 b, Vec2 p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Closed segments: touching counts.
bool SegmentsMeet(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const float d1 = Orient(c, d, a), d2 = Orient(c, d, b), d3 = Orient(a, b, c), d4 = Orient(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  if (d1 == 0 && OnSegment(c, d, a)) return true;
  if (d2 == 0 && OnSegment(c, d, b)) return true;
  if (d3 == 0 && OnSegment(a, b, c)) return true;
  if (d4 == 0 && OnSegment(a, b, d)) return true;
  return false;
}

// Positive inside, negative outside.
float SignedDistance(Vec2 p, const std::vector<Vec2>& polygon) {
  const float d = DistanceToOutline(p, polygon);
  return PointInPolygon(p, polygon) ? d : -d;
}

}  // namespace

bool PointInPolygon(Vec2 p, const std::vector<Vec2>& polygon) {
  bool inside = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vec2 a = polygon[i], b = polygon[j];
    if (SegmentDistanceSq(p, a, b) == 0) return false;
    // Counts edges crossed by a ray to the right. The strict comparison on both ends counts a
    // vertex at the ray's height once where the outline passes through it, and skips level edges,
    // so the division is never by zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

float DistanceToOutline(Vec2 p, const std::vector<Vec2>& polygon) {
  // Squared distances are compared and one root is taken at the end.
  float best = std::numeric_limits<float>::max();
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++)
    best = std::min(best, SegmentDistanceSq(p, polygon[i], polygon[j]));
  return n ? std::sqrt(best) : 0;
}

bool QuadInsidePolygon(const Quad& quad, const std::vector<Vec2>& polygon) {
  if (polygon.size() < 3) return false;
  for (Vec2 corner : quad)
    if (!PointInPolygon(corner, polygon)) return false;
  // Corners inside are not enough for a concave outline: a notch can reach in between two corners,
  // so the edges are tested as well.
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++)
    for (std::size_t k = 0; k < 4; ++k)
      if (SegmentsMeet(polygon[j], polygon[i], quad[k], quad[(k + 1) % 4])) return false;
  return true;
}

Vec2 PoleOfInaccessibility(const std::vector<Vec2>& polygon, float precision) {
  if (polygon.empty()) return {};
  Vec2 lo = polygon.front(), hi = polygon.front();
  for (Vec2 p : polygon) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  const Vec2 size = hi - lo;
  const float cellSize = std::min(size.x, size.y);
  // Written as a negation so that a NaN size is caught too; a zero size would keep the grid loops
  // below from advancing.
  if (!(cellSize > 0)) return (lo + hi) * 0.5f;

  // Cells of a grid over the box, refined best first: a cell is split while the best distance
  // its area could still hold beats the best point found by more than the precision.
  struct Cell {
    Vec2 c;
    float h, d, max;
  };
  // No point of a square lies farther than h times root 2 from its centre, and the distance cannot
  // grow faster than the move, so max is an upper bound. With d 1 and h 2 it is about 3.83.
  auto make = [&](Vec2 c, float h) {
    const float d = SignedDistance(c, polygon);
    return Cell{c, h, d, d + h * std::sqrt(2.f)};
  };
  auto worse = [](const Cell& a, const Cell& b) { return a.max < b.max; };
  std::priority_queue<Cell, std::vector<Cell>, decltype(worse)> cells(worse);
  const float h = cellSize / 2;
  // Square cells as wide as the shorter side: a 10 by 4 box gets three, the last reaching past the
  // edge.
  for (float x = lo.x; x < hi.x; x += cellSize)
    for (float y = lo.y; y < hi.y; y += cellSize) cells.push(make({x + h, y + h}, h));

  Cell best = make((lo + hi) * 0.5f, 0);
  // The area's centroid is often the answer for round outlines; it starts the search well.
  {
    float area = 0;
    Vec2 centroid;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const float f = Vec2::Cross(polygon[j], polygon[i]);
      centroid += (polygon[j] + polygon[i]) * f;
      // The sum is six times the signed area, the divisor the centroid formula needs; its sign
      // cancels, so either winding works.
      area += f * 3;
    }
    if (area != 0) {
      const Cell c = make(centroid / area, 0);
      // The centroid of a concave outline can lie outside; its distance is then negative and it
      // loses to any inside point.
      if (c.d > best.d) best = c;
    }
  }
  // Bounded: an outline drawn by a finger has at most a few hundred points.
  for (int visited = 0; !cells.empty() && visited < 20000; ++visited) {
    const Cell cell = cells.top();
    cells.pop();
    if (cell.d > best.d) best = cell;
    // With a best of 2 and a precision of 0.1, a cell whose bound is 2.05 is dropped unsplit.
    if (cell.max - best.d <= precision) continue;
    const float q = cell.h / 2;
    cells.push(make({cell.c.x - q, cell.c.y - q}, q));
    cells.push(make({cell.c.x + q, cell.c.y - q}, q));
    cells.push(make({cell.c.x - q, cell.c.y + q}, q));
    cells.push(make({cell.c.x + q, cell.c.y + q}, q));
  }
  return best.c;
}

}  // namespace FaceFit
