#pragma once
// Inside the rasterizer: the stages of filling a triangle list as one shape that are not pixel
// loops. Surface::FillTriangles runs them in this order:
//   1. FoldUniformColors: vertex colours that are all the same become the paint's tint.
//   2. TriangleBounds: the box of the triangles that take part (all three indexes valid).
//   3. coverage of the union (CoverageRaster), or of each piece joined by maximum.
//   4. BuildAttributePlanes: per triangle, colour and uv as planes over the pixel plane.
//   5. PlanesAreOneAffine: whether one plane serves the whole mesh (no owner map needed).
//   6. OwnerMap: which triangle each pixel takes its attributes from.
//   7. the pixel loops (in Surface.cpp): solid with vertex colours, textured, or per pixel.
// Not part of the public API.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Paint.h"
#include "engine/render/Rect.h"
#include "engine/render/StrokeGeometry.h"

namespace pel::detail {

// Triangle t (indexes t*3 .. t*3+2) has all three indexes inside the vertex list.
inline bool TriangleIsValid(std::span<const int> indices, std::size_t t, std::size_t vertexCount) {
  for (int k = 0; k < 3; ++k) {
    const int i = indices[t * 3 + k];
    if (i < 0 || static_cast<std::size_t>(i) >= vertexCount) return false;
  }
  return true;
}

// Stage 1. When every vertex has the same colour (and the paint is not a gradient), multiplies
// it into paint.color and empties colors; true when it did.
bool FoldUniformColors(Paint& paint, std::span<const Color>& colors, std::size_t vertexCount);

// Stage 2. The box (pixels) of the vertices of valid triangles; false when there is none.
bool TriangleBounds(std::span<const Vec2> positions, std::span<const int> indices, Vec2& lo, Vec2& hi);

// Stages 2 and 3 worked out once for all the views that fill one mesh: its bounds and, per
// piece (one when pieceStarts is empty), the bounds and the edges the raster gets, in order.
struct TriangleOutline {
  bool valid = false;  // lo, hi hold the bounds (some triangle takes part)
  Vec2 lo, hi;
  bool pieces = false;
  std::vector<std::pair<Vec2, Vec2>> edges;
  std::vector<int> pieceEdges;  // piece p's edges are [pieceEdges[p], pieceEdges[p + 1])
  std::vector<char> pieceValid;
  std::vector<Vec2> pieceLo, pieceHi;
  // The first piece's edges (a stroke's sides, or a whole mesh) by bands of kBinRows rows: band
  // binFirst + b holds, in their order, the edges that reach its rows, from binStarts[b] in
  // binEdges; a view within one band takes those alone, the very lines in the very order the
  // raster would have kept of them all. Empty when the piece has few edges.
  static constexpr int kBinRows = 16;
  int binFirst = 0;
  std::vector<int> binStarts, binEdges;
};
void BuildTriangleOutline(std::span<const Vec2> positions, std::span<const int> indices,
                          std::span<const int> pieceStarts, TriangleOutline& out);

// The geometry and outline BuildStroke and BuildTriangleOutline give points (count of them)
// drawn with style, made from those of a stroke built before (extendable) whose points are the
// first of these: its sides, joins and caps are taken as they were and only the new end is
// built. False when the stroke is not such a one (out and outline then hold nothing of use).
bool ExtendStroke(const StrokeGeometry& before, const TriangleOutline& beforeOutline, const Vec2* points,
                  std::size_t count, const StrokeStyle& style, StrokeGeometry& out, TriangleOutline& outline);
// ExtendStroke on the stroke's own geometry and outline, which become the grown stroke's: what
// stays is kept where it lies (the joins and the first cap moved past the new sides) instead of
// copied. False when the stroke is not such a one; g and outline may then hold nothing of use.
bool ExtendStrokeInPlace(const Vec2* points, std::size_t count, const StrokeStyle& style, StrokeGeometry& g,
                         TriangleOutline& outline);

// The attributes of one triangle as planes: value at origin (its first corner) and gradient
// per pixel in x and y, for r, g, b, a, u, v; lod is the texture's level of detail.
struct AttributePlane {
  Vec2 origin;
  float v0[6], gx[6], gy[6];
  float lod = 0;
  Vec2 corners[3];  // wound so that the inside is on the left of each edge (y down)
};

// Stage 4. One plane per valid, non-degenerate triangle, in index order. Missing colours are
// white, missing uvs zero; textureWidth/Height scale the uv gradients into the lod.
void BuildAttributePlanes(std::span<const Vec2> positions, std::span<const int> indices, std::span<const Color> colors,
                          std::span<const Vec2> uvs, float textureWidth, float textureHeight,
                          std::vector<AttributePlane>& out);

// Stage 5. True when every plane gives, within a ten-thousandth of a colour step or texel over
// reach pixels, the values of the first one: the mesh's attributes are one affine function.
bool PlanesAreOneAffine(const std::vector<AttributePlane>& planes, float reach, float textureWidth, float textureHeight,
                        bool textured);

// Stage 6. Which plane a pixel takes its attributes from: the triangle holding the pixel's
// centre; an edge pixel whose centre lies outside every triangle takes the nearest owned pixel
// in its row or column within kReach pixels, else plane 0. Built over region only; a region of
// the shape's rows extended by kReach around the rows drawn gives every drawn pixel the owner
// it would have with the whole shape mapped.
class OwnerMap {
 public:
  static constexpr int kReach = 3;
  void Build(const std::vector<AttributePlane>& planes, const RectI& region);
  int At(int x, int y) const {
    const unsigned lx = static_cast<unsigned>(x - region_.x), ly = static_cast<unsigned>(y - region_.y);
    if (lx < static_cast<unsigned>(region_.width) && ly < static_cast<unsigned>(region_.height)) {
      const int o = owner_[static_cast<std::size_t>(ly) * static_cast<unsigned>(region_.width) + lx];
      if (o >= 0) return o;
    }
    return Nearest(x, y);
  }
  const RectI& region() const { return region_; }

 private:
  // At for a pixel no triangle's centre test gave (an edge pixel, or one outside the region).
  int Nearest(int x, int y) const;
  RectI region_;
  std::vector<int> owner_;
};

}  // namespace pel::detail
