/*
 * Reduces a corner list to a strictly convex, counter-clockwise hull that Box2D accepts, or
 * reports why it cannot. Bad coordinates are refused first, then near-duplicates are welded, the
 * hull is built, and its corner count and area are checked. The caller's list is replaced only on
 * success.
 */
#include "engine/physics/PolygonGuard.h"

#include <algorithm>
#include <cmath>

namespace pel {
namespace {

double Cross(const Vec2& o, const Vec2& a, const Vec2& b) {
  return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

void Fail(std::string* why, const char* reason) {
  if (why) *why = reason;
}

}  // namespace

bool PolygonGuard::Prepare(std::vector<Vec2>& corners, std::string* why) {
  // The finite test is needed besides the range test: a NaN compares false with 1e6 and would also
  // upset the sort below.
  for (const Vec2& v : corners)
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || std::abs(v.x) > 1e6f || std::abs(v.y) > 1e6f) {
      Fail(why, "a corner is not a finite number in range");
      return false;
    }

  // Weld against every kept corner, as Box2D does.
  const float weld2 = kWeldDistance * kWeldDistance;
  // Earlier corners win. With x at 0, 0.003 and 0.006 on one line, the second is welded to the
  // first, while the third stays because only kept corners are compared.
  std::vector<Vec2> kept;
  kept.reserve(corners.size());
  for (const Vec2& v : corners) {
    bool unique = true;
    for (const Vec2& k : kept)
      if ((v - k).SqrLength() < weld2) {
        unique = false;
        break;
      }
    if (unique) kept.push_back(v);
  }
  if (kept.size() < 3) {
    Fail(why, "fewer than 3 distinct corners");
    return false;
  }

  // Monotone chain; corners on a hull edge (cross product about zero) are dropped, so Box2D's
  // gift wrapping finds the same corners.
  std::sort(kept.begin(), kept.end(),
            [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  double extent = 0;
  for (const Vec2& v : kept)
    extent = std::max({extent, double(std::abs(v.x - kept[0].x)), double(std::abs(v.y - kept[0].y))});
  // The tolerance grows with the square of the size, as cross products do: an extent of 2 gives
  // about 4e-7.
  const double flat = extent * extent * 1e-7 + 1e-12;
  std::vector<Vec2> hull(kept.size() * 2);
  std::size_t k = 0;
  for (const Vec2& v : kept) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], v) <= flat) --k;
    hull[k++] = v;
  }
  // The way back starts at the second to last corner, as the last one already ends the lower
  // chain; the bound keeps that chain from being popped.
  for (std::size_t i = kept.size() - 1, lower = k + 1; i-- > 0;) {
    const Vec2& v = kept[i];
    while (k >= lower && Cross(hull[k - 2], hull[k - 1], v) <= flat) --k;
    hull[k++] = v;
  }
  // The way back ends on the starting corner again, so the repeat is cut off.
  hull.resize(k > 0 ? k - 1 : 0);
  if (hull.size() < 3) {
    Fail(why, "the corners lie on one line");
    return false;
  }
  // Counted after hulling, so nine corners pass when one of them lies on an edge.
  if (int(hull.size()) > kMaxVertices) {
    Fail(why, "more than 8 corners");
    return false;
  }
  double area2 = 0;
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Vec2& p = hull[i];
    const Vec2& q = hull[(i + 1) % hull.size()];
    area2 += double(p.x) * q.y - double(q.x) * p.y;
  }
  if (area2 * 0.5 < kMinArea) {
    Fail(why, "no usable area");
    return false;
  }
  corners = std::move(hull);
  return true;
}

}  // namespace pel
