#pragma once
// A recorded picture: the primitives drawn into a recording Surface (Surface::StartRecording),
// each with the clip rectangle it was drawn under, the rows it can touch and a hash of
// everything that decides its pixels. Replay draws the list, or only the rows of a band view,
// into a surface. Damage compares the lists of two pictures and marks the rows whose pixels can
// differ: a row that no added, removed or changed primitive touches is drawn by the same
// primitives in the same order in both, so it keeps its pixels.
//
// A list refers to the textures its primitives draw (not to copies): replay it before they go.
// Alpha masks and composited surfaces are copied.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Affine2.h"
#include "engine/render/Paint.h"
#include "engine/render/Rect.h"
#include "engine/render/Surface.h"

namespace pel {

struct DrawListEntry {
  enum class Op : std::uint8_t {
    Clear, Polygon, Contours, Triangles, RoundedRect, StrokeRoundedRect, Disc, Polyline, Image, AlphaMask, Composite
  };
  Op op = Op::Clear;
  RectI clip;
  int rowFrom = 0, rowTo = 0;  // the rows it may write, [rowFrom, rowTo)
  std::uint64_t hash = 0;
  // What it draws; which fields mean something depends on op.
  std::vector<Vec2> points;      // outline, contours one after another, positions, polyline, disc centre
  std::vector<int> ints;         // contour lengths, triangle indexes
  std::vector<Color> colors;     // vertex colours
  std::vector<Vec2> uvs;         // vertex uvs
  std::vector<std::uint8_t> mask;  // an alpha mask, tightly packed
  Surface image;                 // a composited surface
  Paint paint;
  StrokeStyle stroke;
  RectF rect, source;
  Affine2 transform;
  const Texture* texture = nullptr;
  Color color;
  float a = 0, b = 0;  // radius and feather, radius and line width, disc radius and feather, opacity
  int x = 0, y = 0, width = 0, height = 0;
};

class DrawList {
 public:
  void Clear() { count_ = 0; }
  std::size_t size() const { return count_; }
  const DrawListEntry& operator[](std::size_t i) const { return commands_[i]; }

  // Draws every command that reaches the rows target writes (a band view, or all rows).
  void Replay(Surface& target) const;
  // Readies the textures the list samples for sampling from several threads at once.
  void PrepareTextures() const;

  // Sets flag rows[y] (rows.size() is the surface height) for each row whose pixels can differ
  // between a surface drawn from before and one drawn from after, both of that height.
  static void Damage(const DrawList& before, const DrawList& after, std::vector<std::uint8_t>& rows);

  // ---- called by a recording Surface ----
  void RecordClear(const Surface& s, Color color);
  void RecordPolygon(const Surface& s, std::span<const Vec2> outline, const Paint& paint);
  void RecordContours(const Surface& s, const std::vector<std::vector<Vec2>>& contours, const Paint& paint);
  void RecordTriangles(const Surface& s, std::span<const Vec2> positions, std::span<const int> indices, const Paint& paint,
                       std::span<const Color> colors, std::span<const Vec2> uvs);
  void RecordRoundedRect(const Surface& s, const RectF& rect, float radius, const Paint& paint, float feather);
  void RecordStrokeRoundedRect(const Surface& s, const RectF& rect, float radius, float lineWidth, const Paint& paint);
  void RecordDisc(const Surface& s, Vec2 center, float radius, const Paint& paint, float feather);
  void RecordPolyline(const Surface& s, std::span<const Vec2> points, const StrokeStyle& style);
  void RecordImage(const Surface& s, const Texture& texture, const RectF& source, const Affine2& pixelFromSource,
                   Color tint);
  void RecordAlphaMask(const Surface& s, const std::uint8_t* mask, int maskWidth, int maskHeight, int pitch, int x, int y,
                       Color color);
  void RecordComposite(const Surface& s, const Surface& source, int x, int y, float opacity);

 private:
  DrawListEntry& Next(DrawListEntry::Op op, const Surface& s);
  // Keeps the command when it reaches a row: rows from the box lo..hi grown by pad, inside the
  // clip; else takes it back.
  void Finish(DrawListEntry& c, Vec2 lo, Vec2 hi, float pad);
  void Execute(const DrawListEntry& c, Surface& target) const;
  // Commands are kept between frames so their buffers are reused.
  std::vector<DrawListEntry> commands_;
  std::size_t count_ = 0;
};

}  // namespace pel
