#pragma once
// Ear-clipping triangulation of a simple polygon outline, and the merge of its triangles into
// convex pieces that a physics shape can take. Pure functions: no runtime needed, any thread.
//
// Contract of Triangulate: the outline is the ordered corner points of a simple polygon in
// either winding, closed implicitly from the last point back to the first. The answer holds
// index triples into the input, each triangle wound like the outline. Degenerate outlines
// (fewer than 3 distinct points, all points on one line, zero area) give no triangles;
// repeated and collinear corners are skipped and referenced by no triangle. A self-crossing
// outline gives some triangles with valid indices and never loops or crashes.
#include <vector>

#include "engine/core/Math.h"

namespace pel {

class Triangulator {
 public:
  static std::vector<int> Triangulate(const std::vector<Vec2>& outline);

  // The outline's triangles merged greedily into convex pieces of at most maxVertices corners
  // (3 or more). Each piece is an index loop into the input, counter-clockwise.
  static std::vector<std::vector<int>> ConvexPieces(const std::vector<Vec2>& outline, int maxVertices = 8);

  // Shoelace area: positive for a counter-clockwise outline, negative for a clockwise one.
  static double SignedArea(const std::vector<Vec2>& outline);
};

}  // namespace pel
