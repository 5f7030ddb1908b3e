#pragma once
// An RGBA8 drawing surface with premultiplied alpha and the software rasterizer's primitives.
// Every primitive is anti-aliased by exact area coverage: a pixel partly covered by a shape
// gets that fraction of its paint. Triangles of one call are filled as one shape (their union),
// so shared edges inside a mesh leave no seams and overlaps are not blended twice.
//
// Coordinates are pixels, origin at the top-left corner, y down; pixel (i, j) covers the square
// [i, i+1) x [j, j+1), its centre is (i + 0.5, j + 0.5). Pixels are packed
// r | g << 8 | b << 16 | a << 24 (bytes R, G, B, A in memory). Blending is source-over in the
// stored (sRGB-like) space. Drawing is clipped to the clip rectangle (the whole surface unless
// set). A surface is used from one thread at a time; views (TileView, BandView) of one surface
// may be drawn from several threads at once, each writing only its own pixels.
//
// Every pixel a primitive writes depends only on the primitive, the clip rectangle and the
// pixel's previous value, never on which pixels are being drawn: a picture drawn tile by tile
// (or only some tiles again over the last picture) is the same, bit for bit, as one drawn
// whole. The renderer's damage tracking and parallel tiles rely on it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Affine2.h"
#include "engine/render/Paint.h"
#include "engine/render/Rect.h"

namespace pel {

class Texture;
class DrawList;
namespace detail {
struct StrokeGeometry;
struct TriangleOutline;
}  // namespace detail

// A stroke along a polyline. Widths are in pixels and, like colours, go linearly from start to
// end along the line's length. Dashes (dashLength > 0) are measured along the line too; each
// dash gets the caps of the line.
struct StrokeStyle {
  float startWidth = 1, endWidth = 1;
  Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 1};
  bool closed = false;     // join the last point back to the first
  bool roundJoins = true;  // false: bevelled corners
  bool roundCaps = true;   // false: flat ends at the end points
  float dashLength = 0, gapLength = 0;
};

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height);
  // A copy owns its pixels, also the copy of a band view.
  Surface(const Surface& other);
  Surface& operator=(const Surface& other);
  Surface(Surface&& other) noexcept;
  Surface& operator=(Surface&& other) noexcept;

  // A view of the pixels in rect of this surface: it shares the pixels, draws anything
  // anywhere but writes only inside rect, and must not outlive this surface or be resized.
  Surface TileView(const RectI& rect);
  // The same for rows [rowFrom, rowTo), the whole width.
  Surface BandView(int rowFrom, int rowTo) { return TileView({0, rowFrom, width_, rowTo - rowFrom}); }
  // The pixels this surface writes: all of them, or a view's.
  const RectI& writeRect() const { return write_; }
  int rowFrom() const { return write_.y; }
  int rowTo() const { return write_.yMax(); }

  // Resizes and clears to transparent; the clip rectangle is reset.
  void Resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t* data() { return px_; }
  const std::uint32_t* data() const { return px_; }
  // Packed premultiplied pixel; 0 outside the surface.
  std::uint32_t PixelAt(int x, int y) const;
  // Straight (un-premultiplied) colour in 0..1; transparent outside the surface.
  Color GetPixel(int x, int y) const;

  // Fills the surface (a band view: its rows), whatever the clip rectangle.
  void Clear(Color color);
  void SetClipRect(const RectI& clip);
  void ResetClipRect();
  const RectI& clipRect() const { return clip_; }

  // ---- primitives ----
  // A closed outline, any winding, concave or self-touching (non-zero fill).
  void FillPolygon(std::span<const Vec2> outline, const Paint& paint);
  // Several closed outlines filled together: an inner outline wound the other way is a hole.
  void FillContours(const std::vector<std::vector<Vec2>>& contours, const Paint& paint);
  // Triangles (index triples into positions, either winding) filled as one shape. Optional
  // per-vertex colours multiply the paint; optional per-vertex uvs (0..1, v = 0 on the top row)
  // sample the paint's texture instead of its pixel map.
  void FillTriangles(std::span<const Vec2> positions, std::span<const int> indices, const Paint& paint,
                     std::span<const Color> colors = {}, std::span<const Vec2> uvs = {});
  void FillRect(const RectF& rect, const Paint& paint);
  // feather > 0 softens the edge over that many pixels (soft shadows, glows).
  void FillRoundedRect(const RectF& rect, float radius, const Paint& paint, float feather = 0);
  void StrokeRoundedRect(const RectF& rect, float radius, float lineWidth, const Paint& paint);
  void FillDisc(Vec2 center, float radius, const Paint& paint, float feather = 0);
  void StrokePolyline(std::span<const Vec2> points, const StrokeStyle& style);

  // An image: the source rectangle in texels (y down) mapped onto dest in pixels, tinted.
  void DrawImage(const Texture& texture, const RectF& source, const RectF& dest, Color tint = {});
  // The same with any affine placement: pixelFromSource maps texel coordinates to pixels.
  void DrawImage(const Texture& texture, const RectF& source, const Affine2& pixelFromSource, Color tint = {});
  // An 8-bit coverage mask (a glyph) at integer pixel position x, y, in colour.
  void DrawAlphaMask(const std::uint8_t* mask, int maskWidth, int maskHeight, int pitch, int x, int y, Color color);
  // Another surface drawn over this one at x, y with an extra opacity.
  void Composite(const Surface& source, int x, int y, float opacity = 1);

  // ---- recording ----
  // While a list is attached every primitive (and Clear) is appended to it, with the clip
  // rectangle of the moment, instead of being drawn; DrawList::Replay draws it later.
  void StartRecording(DrawList* list) { recording_ = list; }
  void StopRecording() { recording_ = nullptr; }
  bool recording() const { return recording_ != nullptr; }

  // ---- output ----
  // Straight-alpha RGBA bytes, rows top to bottom.
  std::vector<std::uint8_t> ToStraightRGBA() const;
  // Writes a PNG; false (and logs "[Render] ...") when the file cannot be written.
  bool WritePNG(const std::string& file) const;

 private:
  // Fills a stroke's triangles as StrokePolyline does once it has built them; with their
  // outline built beforehand (for a replay in many views) it is not worked out again.
  void FillStroke(const detail::StrokeGeometry& g, const StrokeStyle& style,
                  const detail::TriangleOutline* outline = nullptr);
  // FillTriangles (no pieces) with the mesh's outline built beforehand.
  void FillTrianglesWithOutline(std::span<const Vec2> positions, std::span<const int> indices, const Paint& paint,
                                std::span<const Color> colors, std::span<const Vec2> uvs,
                                const detail::TriangleOutline& outline);
  friend class SurfaceRaster;
  friend class DrawList;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
  std::uint32_t* px_ = nullptr;  // pixels_, or the pixels of the surface a band view shows
  RectI clip_;
  RectI write_;  // the pixels written: the whole surface, or a view's
  DrawList* recording_ = nullptr;
};

}  // namespace pel
