#pragma once
// Inside the rasterizer: triangles that cover a stroke (segment quads, round or bevelled
// joins, round caps, dashes), with a colour per vertex. Filled as one shape, so overlaps of
// the pieces are not blended twice. Not part of the public API.
#include <vector>

#include "engine/core/Math.h"

namespace pel {
struct StrokeStyle;
}

namespace pel::detail {

struct StrokeGeometry {
  std::vector<Vec2> positions;
  std::vector<Color> colors;  // empty when uniformColor
  std::vector<int> indices;
  // The triangle (index / 3) where each piece (a side, a join, a cap) starts; the pieces are
  // joined by maximum coverage, each one filled on its own.
  std::vector<int> pieceStarts;
  bool uniformColor = true;
  // The points after repeats were dropped, and whether the stroke can be grown at its end
  // without being built again (ExtendStroke): open, undashed, of one width above zero and one
  // colour, with round joins. Then every side is four vertices and two triangles, and every
  // join and cap the same disc.
  std::vector<Vec2> points;
  bool extendable = false;
  float width = 0;
  Color color;
  bool roundCaps = false;
};

// Points in pixels; tolerance is the largest gap allowed between a true arc and its polygon.
void BuildStroke(const Vec2* points, std::size_t count, const StrokeStyle& style, StrokeGeometry& out,
                 float tolerance = 0.05f);

// Segments for an arc of a circle of radius r (pixels) within tolerance, at least minimum.
int ArcSegments(float radius, float fullAngle, float tolerance, int minimum);

}  // namespace pel::detail
