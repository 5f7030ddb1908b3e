#pragma once
// A recorded picture: the primitives drawn into a recording Surface (Surface::StartRecording),
// each with the clip rectangle it was drawn under, the rows it can touch and a hash of
// everything that decides its pixels. Replay draws the list, or only the pixels of a view, into
// a surface. Damage compares the lists of two pictures and marks the tiles whose pixels can
// differ: a pixel that no added, removed or changed primitive touches is drawn by the same
// primitives in the same order in both, so it keeps its value.
//
// A list refers to the textures its primitives draw (not to copies): replay it before they go.
// Alpha masks and composited surfaces are copied.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Affine2.h"
#include "engine/render/Paint.h"
#include "engine/render/Rect.h"
#include "engine/render/StrokeGeometry.h"
#include "engine/render/Surface.h"
#include "engine/render/TriangleUnion.h"

namespace pel {

class RasterWorkers;

struct DrawListEntry {
  enum class Op : std::uint8_t {
    Clear,
    Polygon,
    Contours,
    Triangles,
    RoundedRect,
    StrokeRoundedRect,
    Disc,
    Polyline,
    Image,
    AlphaMask,
    Composite
  };
  Op op = Op::Clear;
  RectI clip;
  RectI reach;  // the pixels it may write
  std::uint64_t hash = 0;
  // What it draws; which fields mean something depends on op.
  std::vector<Vec2> points;        // outline, contours one after another, positions, polyline, disc centre
  std::vector<int> ints;           // contour lengths, triangle indexes
  std::vector<Color> colors;       // vertex colours
  std::vector<Vec2> uvs;           // vertex uvs
  std::vector<std::uint8_t> mask;  // an alpha mask, tightly packed
  std::uint64_t maskHash = 0;      // of mask's bytes
  Surface image;                   // a composited surface
  Paint paint;
  StrokeStyle stroke;
  RectF rect, source;
  Affine2 transform;
  const Texture* texture = nullptr;
  Color color;
  float a = 0, b = 0;  // radius and feather, radius and line width, disc radius and feather, opacity
  int x = 0, y = 0, width = 0, height = 0;
  // A polyline's triangles, built once before a replay in many views (PrepareForReplay) so that
  // every view fills the same geometry without building it again; empty otherwise.
  std::shared_ptr<detail::StrokeGeometry> strokeGeometry;
  // The outline of a mesh or of such a stroke, built then too.
  std::shared_ptr<detail::TriangleOutline> outline;
};

// Tiles of a surface, each flagged when its pixels may have changed.
struct DamageGrid {
  int tileWidth = 64, tileHeight = 16;
  int columns = 0, rows = 0;
  std::vector<std::uint8_t> dirty;  // rows * columns flags, row by row
  // Sized for a width x height surface, nothing flagged.
  void Reset(int width, int height);
  void MarkAll() { std::fill(dirty.begin(), dirty.end(), std::uint8_t{1}); }
  // Flags every tile that rect (pixels) meets.
  void Mark(const RectI& rect);
  bool At(int column, int row) const { return dirty[static_cast<std::size_t>(row) * columns + column] != 0; }
};

class DrawList {
 public:
  void Clear() { count_ = 0; }
  std::size_t size() const { return count_; }
  const DrawListEntry& operator[](std::size_t i) const { return commands_[i]; }

  // Draws every command that reaches the pixels target writes (a view, or all of them).
  void Replay(Surface& target) const;
  // Readies the textures the list samples for sampling from several threads at once.
  void PrepareTextures() const;
  // PrepareTextures, and the strokes and meshes that reach any of rects worked out once (their
  // triangles and outlines) for all the views that will replay them, from one thread or several.
  // With workers, the primitives are worked out on up to threads of them at once.
  // With previous (the list of the picture before), a stroke or mesh drawn there with the very
  // same points, indexes and hash takes the geometry worked out for it then. A stroke that grew
  // at its end from one there takes that one's geometry over, when nothing else holds it, and
  // grows it where it lies: the command in previous is left without (a replay of it works its
  // triangles out again).
  void PrepareForReplay(const std::vector<RectI>& rects, RasterWorkers* workers = nullptr, int threads = 1,
                        DrawList* previous = nullptr);

  // PrepareForReplay in steps, for a caller that draws views the primitives being worked out do
  // not reach while they are: BeginPreparation does what needs the list alone (textures, the
  // geometry taken from previous) and gives how many primitives are left to work out; Prepare(i)
  // works out the i-th (any thread, each once), whose pixels lie in PreparedReach(i); a view
  // may be replayed once every one reaching it is worked out.
  int BeginPreparation(const std::vector<RectI>& rects, DrawList* previous = nullptr);
  void Prepare(int i);
  RectI PreparedReach(int i) const;

  // Flags in grid (already sized for the surface) each tile whose pixels can differ between a
  // surface drawn from before and one drawn from after.
  static void Damage(const DrawList& before, const DrawList& after, DamageGrid& grid);

  // ---- called by a recording Surface ----
  void RecordClear(const Surface& s, Color color);
  void RecordPolygon(const Surface& s, std::span<const Vec2> outline, const Paint& paint);
  void RecordContours(const Surface& s, const std::vector<std::vector<Vec2>>& contours, const Paint& paint);
  void RecordTriangles(const Surface& s, std::span<const Vec2> positions, std::span<const int> indices,
                       const Paint& paint, std::span<const Color> colors, std::span<const Vec2> uvs);
  void RecordRoundedRect(const Surface& s, const RectF& rect, float radius, const Paint& paint, float feather);
  void RecordStrokeRoundedRect(const Surface& s, const RectF& rect, float radius, float lineWidth, const Paint& paint);
  void RecordDisc(const Surface& s, Vec2 center, float radius, const Paint& paint, float feather);
  void RecordPolyline(const Surface& s, std::span<const Vec2> points, const StrokeStyle& style);
  void RecordImage(const Surface& s, const Texture& texture, const RectF& source, const Affine2& pixelFromSource,
                   Color tint);
  void RecordAlphaMask(const Surface& s, const std::uint8_t* mask, int maskWidth, int maskHeight, int pitch, int x,
                       int y, Color color);
  void RecordComposite(const Surface& s, const Surface& source, int x, int y, float opacity);

 private:
  // The next command: op, the clip, and the paint and texture it takes (none for most) set.
  DrawListEntry& Next(DrawListEntry::Op op, const Surface& s, const Paint& paint = Paint{},
                      const Texture* texture = nullptr);
  // Keeps the command when it reaches a pixel: the box lo..hi grown by pad, in whole pixels,
  // inside the clip; else takes it back.
  void Finish(DrawListEntry& c, Vec2 lo, Vec2 hi, float pad);
  void Execute(const DrawListEntry& c, Surface& target) const;
  // Commands are kept between frames so their buffers are reused.
  std::vector<DrawListEntry> commands_;
  std::size_t count_ = 0;
  // The strokes and meshes BeginPreparation left to work out, the stroke each grew from, and
  // that stroke's geometry when it was taken over to be grown in place.
  struct Preparation {
    DrawListEntry* at;
    const DrawListEntry* from;
    std::shared_ptr<detail::StrokeGeometry> geometry;
    std::shared_ptr<detail::TriangleOutline> outline;
  };
  std::vector<Preparation> todo_;
};

}  // namespace pel
