#pragma once
// Axis-aligned rectangles. RectF holds screen areas (pixels, y down) and world bounds (world
// units, y up) alike: x and y are its minimum corner. RectI is a pixel rectangle of a surface.
#include <algorithm>

#include "engine/core/Math.h"

namespace pel {

struct RectF {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr RectF() = default;
  constexpr RectF(float ax, float ay, float w, float h) : x(ax), y(ay), width(w), height(h) {}
  static constexpr RectF MinMax(Vec2 lo, Vec2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
  static constexpr RectF Around(Vec2 center, Vec2 halfExtents) {
    return {center.x - halfExtents.x, center.y - halfExtents.y, 2 * halfExtents.x, 2 * halfExtents.y};
  }

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vec2 min() const { return {x, y}; }
  constexpr Vec2 max() const { return {x + width, y + height}; }
  constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vec2 size() const { return {width, height}; }
  constexpr Vec2 extents() const { return {width * 0.5f, height * 0.5f}; }
  constexpr bool IsEmpty() const { return !(width > 0) || !(height > 0); }
  constexpr bool operator==(const RectF&) const = default;

  // Edges count as inside, so a point on the border is contained.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
  // Closed intervals: rectangles that touch overlap; a zero-size rectangle can overlap too.
  constexpr bool Overlaps(const RectF& o) const {
    return x <= o.xMax() && o.x <= xMax() && y <= o.yMax() && o.y <= yMax();
  }
  RectF Encapsulate(Vec2 p) const {
    Vec2 lo{std::min(x, p.x), std::min(y, p.y)}, hi{std::max(xMax(), p.x), std::max(yMax(), p.y)};
    return MinMax(lo, hi);
  }
  static RectF Union(const RectF& a, const RectF& b) {
    return MinMax({std::min(a.x, b.x), std::min(a.y, b.y)},
                  {std::max(a.xMax(), b.xMax()), std::max(a.yMax(), b.yMax())});
  }
  RectF Expanded(float by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
};

struct RectI {
  int x = 0, y = 0, width = 0, height = 0;

  constexpr RectI() = default;
  constexpr RectI(int ax, int ay, int w, int h) : x(ax), y(ay), width(w), height(h) {}
  constexpr int xMax() const { return x + width; }   // exclusive
  constexpr int yMax() const { return y + height; }  // exclusive
  constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }
  constexpr bool operator==(const RectI&) const = default;
  static RectI Intersection(const RectI& a, const RectI& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  }
};

}  // namespace pel
