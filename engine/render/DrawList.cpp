#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "engine/render/RasterWorkers.h"
#include "engine/render/Texture.h"
#include "engine/render/TriangleUnion.h"

namespace pel {
namespace {

// 64-bit hash of a command's inputs, fed word by word.
class Hasher {
 public:
  void Word(std::uint64_t w) {
    h_ ^= w * 0x9E3779B97F4A7C15ull;
    h_ = ((h_ << 29) | (h_ >> 35)) * 0xBF58476D1CE4E5B9ull;
  }
  void Float(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Word(bits);
  }
  void Int(long long v) { Word(static_cast<std::uint64_t>(v)); }
  void Bytes(const void* data, std::size_t n) {
    if (n == 0) return Word(0);
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    if (n >= 64) {
      // Long runs (text masks, vertex lists) in four lanes of independent multiplies, folded
      // into the hash at the end: one chain of dependent multiplies per word would take most of
      // a busy frame's recording.
      std::uint64_t lane[4] = {h_, h_ ^ 0x632BE59BD9B4E019ull, h_ ^ 0x8CB92BA72F3D8DD7ull, h_ ^ 0x5851F42D4C957F2Dull};
      for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k) {
          std::uint64_t w;
          std::memcpy(&w, p + i + 8 * k, 8);
          lane[k] = (lane[k] ^ (w * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
          lane[k] = (lane[k] << 31) | (lane[k] >> 33);
        }
      for (std::uint64_t l : lane) Word(l);
    }
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      Word(w);
    }
    std::uint64_t tail = 0;
    if (i < n) std::memcpy(&tail, p + i, n - i);
    Word(tail ^ (static_cast<std::uint64_t>(n) << 56));
  }
  void Floats(const float* f, std::size_t n) { Bytes(f, n * sizeof(float)); }
  void Vecs(const std::vector<Vec2>& v) {
    Int(static_cast<long long>(v.size()));
    Floats(reinterpret_cast<const float*>(v.data()), v.size() * 2);
  }
  void Col(const Color& c) { Floats(&c.r, 4); }
  void Rect(const RectF& r) { Floats(&r.x, 4); }
  void Rect(const RectI& r) { Int(r.x), Int(r.y), Int(r.width), Int(r.height); }
  void Tex(const Texture* t) {
    if (!t) return Word(0);
    Word(t->revision());
    Int(static_cast<int>(t->wrapMode));
    Int(t->bilinear);
  }
  void Xf(const Affine2& m) { Floats(&m.a, 6); }
  void Pnt(const Paint& p) {
    Int(static_cast<int>(p.kind));
    Col(p.color);
    if (p.kind == Paint::Kind::LinearGradient) {
      Floats(&p.from.x, 2), Floats(&p.to.x, 2), Col(p.fromColor), Col(p.toColor);
    } else if (p.kind == Paint::Kind::Textured) {
      Tex(p.texture), Xf(p.uvFromPixel), Int(static_cast<int>(p.wrap));
    }
  }
  std::uint64_t Done() const {
    std::uint64_t h = h_;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
  }

 private:
  std::uint64_t h_ = 0x243F6A8885A308D3ull;
};

// Bounds of the finite points. With none, lo stays above hi, which Finish takes as an empty box
// and drops the command.
void Box(std::span<const Vec2> pts, Vec2& lo, Vec2& hi) {
  lo = {1e30f, 1e30f};
  hi = {-1e30f, -1e30f};
  for (const Vec2& p : pts) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y);
    hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y);
  }
}

// v takes the values of from. The command in a place of the list is most often the one that was
// there two pictures ago: values that are the same are only read, not written again where
// other threads read them last (a write there costs more than the read).
template <class T, class Span>
void Take(std::vector<T>& v, const Span& from) {
  const std::size_t n = from.size();
  if (v.size() == n && (n == 0 || std::memcmp(v.data(), from.data(), n * sizeof(T)) == 0)) return;
  v.assign(from.begin(), from.end());
}

// field takes v, written only when its bytes differ (for the same reason as Take).
template <class T>
void Keep(T& field, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (std::memcmp(&field, &v, sizeof(T)) != 0) field = v;
}

const Texture* TextureOf(const DrawListEntry& c) {
  if (c.op == DrawListEntry::Op::Image) return c.texture;
  if (c.paint.kind == Paint::Kind::Textured) return c.paint.texture;
  return nullptr;
}

}  // namespace

DrawListEntry& DrawList::Next(DrawListEntry::Op op, const Surface& s, const Paint& paint, const Texture* texture) {
  if (count_ == commands_.size()) commands_.emplace_back();
  DrawListEntry& c = commands_[count_++];
  Keep(c.op, op);
  Keep(c.clip, s.clipRect());
  Keep(c.texture, texture);
  Keep(c.paint, paint);
  if (c.strokeGeometry) c.strokeGeometry.reset();
  if (c.outline) c.outline.reset();
  return c;
}

void DrawList::Finish(DrawListEntry& c, Vec2 lo, Vec2 hi, float pad) {
  if (!(lo.x <= hi.x) || !(lo.y <= hi.y)) {
    --count_;
    return;
  }
  // As the rasterizer finds a primitive's pixels (the box grown by the pad, whole pixels),
  // kept away from int overflow.
  const float x0 = std::clamp(lo.x - pad, -1e8f, 1e8f), y0 = std::clamp(lo.y - pad, -1e8f, 1e8f);
  const float x1 = std::clamp(hi.x + pad, -1e8f, 1e8f), y1 = std::clamp(hi.y + pad, -1e8f, 1e8f);
  RectI r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
  r.width = static_cast<int>(std::ceil(x1)) - r.x;
  r.height = static_cast<int>(std::ceil(y1)) - r.y;
  r = RectI::Intersection(r, c.clip);
  if (r.IsEmpty()) {
    --count_;
    return;
  }
  Keep(c.reach, r);
  Hasher h;
  h.Int(static_cast<int>(c.op));
  h.Rect(c.clip);
  h.Rect(c.reach);
  switch (c.op) {
    case DrawListEntry::Op::Clear: h.Col(c.color); break;
    case DrawListEntry::Op::Polygon:
    case DrawListEntry::Op::Polyline: h.Vecs(c.points); break;
    case DrawListEntry::Op::Contours:
    case DrawListEntry::Op::Triangles:
      h.Vecs(c.points);
      h.Int(static_cast<long long>(c.ints.size()));
      h.Bytes(c.ints.data(), c.ints.size() * sizeof(int));
      h.Int(static_cast<long long>(c.colors.size()));
      h.Floats(reinterpret_cast<const float*>(c.colors.data()), c.colors.size() * 4);
      h.Vecs(c.uvs);
      break;
    case DrawListEntry::Op::RoundedRect:
    case DrawListEntry::Op::StrokeRoundedRect: h.Rect(c.rect); break;
    case DrawListEntry::Op::Disc: h.Vecs(c.points); break;
    case DrawListEntry::Op::Image: h.Tex(c.texture), h.Rect(c.source), h.Xf(c.transform), h.Col(c.color); break;
    case DrawListEntry::Op::AlphaMask:
      h.Int(c.x), h.Int(c.y), h.Int(c.width), h.Int(c.height), h.Col(c.color);
      h.Word(c.maskHash);
      break;
    case DrawListEntry::Op::Composite:
      h.Int(c.x), h.Int(c.y), h.Int(c.image.width()), h.Int(c.image.height());
      h.Bytes(c.image.data(), static_cast<std::size_t>(c.image.width()) * c.image.height() * 4);
      break;
  }
  if (c.op == DrawListEntry::Op::Polyline) {
    const StrokeStyle& st = c.stroke;
    h.Float(st.startWidth), h.Float(st.endWidth), h.Col(st.startColor), h.Col(st.endColor);
    h.Int(st.closed), h.Int(st.roundJoins), h.Int(st.roundCaps), h.Float(st.dashLength), h.Float(st.gapLength);
  } else if (c.op != DrawListEntry::Op::Clear && c.op != DrawListEntry::Op::Image &&
             c.op != DrawListEntry::Op::AlphaMask && c.op != DrawListEntry::Op::Composite) {
    h.Pnt(c.paint);
  }
  h.Float(c.a), h.Float(c.b);
  Keep(c.hash, h.Done());
}

void DrawList::RecordClear(const Surface& s, Color color) {
  DrawListEntry& c = Next(DrawListEntry::Op::Clear, s);
  Keep(c.clip, RectI{0, 0, s.width(), s.height()});  // a clear ignores the clip rectangle
  Keep(c.color, color);
  Keep(c.a, 0.0f), Keep(c.b, 0.0f);
  Finish(c, {0, 0}, {static_cast<float>(s.width()), static_cast<float>(s.height())}, 0);
}

void DrawList::RecordPolygon(const Surface& s, std::span<const Vec2> outline, const Paint& paint) {
  DrawListEntry& c = Next(DrawListEntry::Op::Polygon, s, paint);
  Take(c.points, outline);
  Keep(c.a, 0.0f), Keep(c.b, 0.0f);
  Vec2 lo, hi;
  Box(outline, lo, hi);
  Finish(c, lo, hi, 1);
}

void DrawList::RecordContours(const Surface& s, const std::vector<std::vector<Vec2>>& contours, const Paint& paint) {
  DrawListEntry& c = Next(DrawListEntry::Op::Contours, s, paint);
  c.points.clear();
  c.ints.clear();
  for (const auto& k : contours) {
    c.points.insert(c.points.end(), k.begin(), k.end());
    c.ints.push_back(static_cast<int>(k.size()));
  }
  c.colors.clear();
  c.uvs.clear();
  Keep(c.a, 0.0f), Keep(c.b, 0.0f);
  Vec2 lo, hi;
  Box(c.points, lo, hi);
  Finish(c, lo, hi, 1);
}

void DrawList::RecordTriangles(const Surface& s, std::span<const Vec2> positions, std::span<const int> indices,
                               const Paint& paint, std::span<const Color> colors, std::span<const Vec2> uvs) {
  DrawListEntry& c = Next(DrawListEntry::Op::Triangles, s, paint);
  Take(c.points, positions);
  Take(c.ints, indices);
  Take(c.colors, colors);
  Take(c.uvs, uvs);
  Keep(c.a, 0.0f), Keep(c.b, 0.0f);
  Vec2 lo, hi;
  if (!detail::TriangleBounds(positions, indices, lo, hi)) {
    --count_;
    return;
  }
  Finish(c, lo, hi, 1);
}

void DrawList::RecordRoundedRect(const Surface& s, const RectF& rect, float radius, const Paint& paint, float feather) {
  DrawListEntry& c = Next(DrawListEntry::Op::RoundedRect, s, paint);
  Keep(c.rect, rect);
  Keep(c.a, radius), Keep(c.b, feather);
  Finish(c, rect.min(), rect.max(), 1.0f + std::max(0.0f, feather));
}

void DrawList::RecordStrokeRoundedRect(const Surface& s, const RectF& rect, float radius, float lineWidth,
                                       const Paint& paint) {
  DrawListEntry& c = Next(DrawListEntry::Op::StrokeRoundedRect, s, paint);
  Keep(c.rect, rect);
  Keep(c.a, radius), Keep(c.b, lineWidth);
  Finish(c, rect.min(), rect.max(), 1);
}

void DrawList::RecordDisc(const Surface& s, Vec2 center, float radius, const Paint& paint, float feather) {
  DrawListEntry& c = Next(DrawListEntry::Op::Disc, s, paint);
  Take(c.points, std::span<const Vec2>(&center, 1));
  Keep(c.a, radius), Keep(c.b, feather);
  Finish(c, center - Vec2{radius, radius}, center + Vec2{radius, radius}, 1);
}

void DrawList::RecordPolyline(const Surface& s, std::span<const Vec2> points, const StrokeStyle& style) {
  DrawListEntry& c = Next(DrawListEntry::Op::Polyline, s);
  Take(c.points, points);
  Keep(c.stroke, style);
  Keep(c.a, 0.0f), Keep(c.b, 0.0f);
  Vec2 lo, hi;
  Box(points, lo, hi);
  // Joins and caps stay within half the widest width of the points; the whole width leaves
  // room for any mitre.
  const float w = std::max({0.0f, style.startWidth, style.endWidth});
  Finish(c, lo, hi, (std::isfinite(w) ? w : 1e8f) + 2);
}

void DrawList::RecordImage(const Surface& s, const Texture& texture, const RectF& source,
                           const Affine2& pixelFromSource, Color tint) {
  DrawListEntry& c = Next(DrawListEntry::Op::Image, s, Paint{}, &texture);
  Keep(c.source, source);
  Keep(c.transform, pixelFromSource);
  Keep(c.color, tint);
  Keep(c.a, 0.0f), Keep(c.b, 0.0f);
  const Vec2 q[4] = {pixelFromSource.Apply({source.xMin(), source.yMin()}),
                     pixelFromSource.Apply({source.xMax(), source.yMin()}),
                     pixelFromSource.Apply({source.xMax(), source.yMax()}),
                     pixelFromSource.Apply({source.xMin(), source.yMax()})};
  Vec2 lo, hi;
  Box(q, lo, hi);
  Finish(c, lo, hi, 1);
}

void DrawList::RecordAlphaMask(const Surface& s, const std::uint8_t* mask, int maskWidth, int maskHeight, int pitch,
                               int x, int y, Color color) {
  if (maskWidth <= 0 || maskHeight <= 0) return;
  const bool wasMask = count_ < commands_.size() && commands_[count_].op == DrawListEntry::Op::AlphaMask;
  DrawListEntry& c = Next(DrawListEntry::Op::AlphaMask, s);
  // The command in this place two pictures ago is most often this very text: a mask that is
  // the same bytes is left as it is, with its hash (reading it costs less than writing it again
  // where other threads read it last).
  const std::size_t n = static_cast<std::size_t>(maskWidth) * maskHeight;
  bool same = wasMask && c.mask.size() == n && c.width == maskWidth && c.height == maskHeight && c.maskHash != 0;
  for (int j = 0; same && j < maskHeight; ++j)
    same = std::memcmp(&c.mask[static_cast<std::size_t>(j) * maskWidth], mask + static_cast<std::size_t>(j) * pitch,
                       static_cast<std::size_t>(maskWidth)) == 0;
  if (!same) {
    c.mask.resize(n);
    for (int j = 0; j < maskHeight; ++j)
      std::memcpy(&c.mask[static_cast<std::size_t>(j) * maskWidth], mask + static_cast<std::size_t>(j) * pitch,
                  static_cast<std::size_t>(maskWidth));
    Hasher mh;
    mh.Bytes(c.mask.data(), c.mask.size());
    c.maskHash = mh.Done() | 1;  // never 0, which means none
  }
  Keep(c.x, x), Keep(c.y, y), Keep(c.width, maskWidth), Keep(c.height, maskHeight);
  Keep(c.color, color);
  Keep(c.a, 0.0f), Keep(c.b, 0.0f);
  Finish(c, {static_cast<float>(x), static_cast<float>(y)},
         {static_cast<float>(x) + static_cast<float>(maskWidth),
          static_cast<float>(y) + static_cast<float>(maskHeight)},
         0);
}

void DrawList::RecordComposite(const Surface& s, const Surface& source, int x, int y, float opacity) {
  if (source.width() <= 0 || source.height() <= 0) return;
  DrawListEntry& c = Next(DrawListEntry::Op::Composite, s);
  c.image = source;
  Keep(c.x, x), Keep(c.y, y);
  Keep(c.a, opacity), Keep(c.b, 0.0f);
  Finish(c, {static_cast<float>(x), static_cast<float>(y)},
         {static_cast<float>(x) + static_cast<float>(source.width()),
          static_cast<float>(y) + static_cast<float>(source.height())},
         0);
}

void DrawList::Execute(const DrawListEntry& c, Surface& t) const {
  t.clip_ = RectI::Intersection(c.clip, {0, 0, t.width(), t.height()});
  switch (c.op) {
    case DrawListEntry::Op::Clear: t.Clear(c.color); break;
    case DrawListEntry::Op::Polygon: t.FillPolygon(c.points, c.paint); break;
    case DrawListEntry::Op::Contours: {
      thread_local std::vector<std::vector<Vec2>> contours;
      contours.resize(c.ints.size());
      std::size_t at = 0;
      for (std::size_t i = 0; i < c.ints.size(); ++i) {
        contours[i].assign(c.points.begin() + static_cast<std::ptrdiff_t>(at),
                           c.points.begin() + static_cast<std::ptrdiff_t>(at + c.ints[i]));
        at += static_cast<std::size_t>(c.ints[i]);
      }
      t.FillContours(contours, c.paint);
      break;
    }
    case DrawListEntry::Op::Triangles:
      if (c.outline) t.FillTrianglesWithOutline(c.points, c.ints, c.paint, c.colors, c.uvs, *c.outline);
      else t.FillTriangles(c.points, c.ints, c.paint, c.colors, c.uvs);
      break;
    case DrawListEntry::Op::RoundedRect: t.FillRoundedRect(c.rect, c.a, c.paint, c.b); break;
    case DrawListEntry::Op::StrokeRoundedRect: t.StrokeRoundedRect(c.rect, c.a, c.b, c.paint); break;
    case DrawListEntry::Op::Disc: t.FillDisc(c.points[0], c.a, c.paint, c.b); break;
    case DrawListEntry::Op::Polyline:
      if (c.strokeGeometry) t.FillStroke(*c.strokeGeometry, c.stroke, c.outline.get());
      else t.StrokePolyline(c.points, c.stroke);
      break;
    case DrawListEntry::Op::Image: t.DrawImage(*c.texture, c.source, c.transform, c.color); break;
    case DrawListEntry::Op::AlphaMask:
      t.DrawAlphaMask(c.mask.data(), c.width, c.height, c.width, c.x, c.y, c.color);
      break;
    case DrawListEntry::Op::Composite: t.Composite(c.image, c.x, c.y, c.a); break;
  }
}

void DrawList::Replay(Surface& target) const {
  const RectI& w = target.writeRect();
  for (std::size_t i = 0; i < count_; ++i) {
    const DrawListEntry& c = commands_[i];
    if (RectI::Intersection(c.reach, w).IsEmpty()) continue;
    Execute(c, target);
  }
  target.ResetClipRect();
}

void DamageGrid::Reset(int width, int height) {
  // Rounds up, so a last partial tile still gets a column, and a size of zero or less gives an
  // empty grid that Mark ignores.
  columns = width > 0 ? (width + tileWidth - 1) / tileWidth : 0;
  rows = height > 0 ? (height + tileHeight - 1) / tileHeight : 0;
  dirty.assign(static_cast<std::size_t>(columns) * rows, 0);
}

void DamageGrid::Mark(const RectI& rect) {
  if (rect.IsEmpty() || columns == 0 || rows == 0) return;
  // Uses the last pixel inside, xMax() - 1, so that a rectangle ending exactly on a tile edge
  // leaves the next tile alone. Clamping keeps the indices in the grid, and a rectangle wholly
  // outside it marks the nearest border tiles.
  const int c0 = std::clamp(rect.x / tileWidth, 0, columns - 1),
            c1 = std::clamp((rect.xMax() - 1) / tileWidth, 0, columns - 1);
  const int r0 = std::clamp(rect.y / tileHeight, 0, rows - 1),
            r1 = std::clamp((rect.yMax() - 1) / tileHeight, 0, rows - 1);
  for (int r = r0; r <= r1; ++r)
    std::fill(dirty.begin() + static_cast<std::ptrdiff_t>(r) * columns + c0,
              dirty.begin() + static_cast<std::ptrdiff_t>(r) * columns + c1 + 1, std::uint8_t{1});
}

int DrawList::BeginPreparation(const std::vector<RectI>& rects, DrawList* previous) {
  PrepareTextures();
  // The strokes and meshes the picture before worked out, by hash: one that stood still (the
  // hills behind a moving shape) keeps its outline from frame to frame.
  thread_local std::unordered_map<std::uint64_t, const DrawListEntry*> before;
  before.clear();
  if (previous && previous != this)
    for (std::size_t i = 0; i < previous->count_; ++i)
      if (const DrawListEntry& p = previous->commands_[i]; p.outline) before.emplace(p.hash, &p);
  auto sameGeometry = [](const DrawListEntry& a, const DrawListEntry& b) {
    return a.op == b.op && a.hash == b.hash && a.points.size() == b.points.size() && a.ints == b.ints &&
           (a.points.empty() || std::memcmp(a.points.data(), b.points.data(), a.points.size() * sizeof(Vec2)) == 0);
  };
  // The strokes the picture before worked out that can grow at their end (the line being
  // drawn): one that gained points keeps its sides and discs and builds only its new end.
  thread_local std::vector<const DrawListEntry*> growable;
  growable.clear();
  if (previous && previous != this)
    for (std::size_t i = 0; i < previous->count_; ++i)
      if (const DrawListEntry& p = previous->commands_[i];
          p.op == DrawListEntry::Op::Polyline && p.strokeGeometry && p.outline && p.strokeGeometry->extendable)
        growable.push_back(&p);
  auto grownFrom = [](const DrawListEntry& c) -> const DrawListEntry* {
    for (const DrawListEntry* p : growable)
      if (p->clip == c.clip && p->points.size() < c.points.size() &&
          std::memcmp(p->points.data(), c.points.data(), p->points.size() * sizeof(Vec2)) == 0)
        return p;
    return nullptr;
  };
  std::vector<Preparation>& todo = todo_;
  todo.clear();
  for (std::size_t i = 0; i < count_; ++i) {
    DrawListEntry& c = commands_[i];
    const bool stroke = c.op == DrawListEntry::Op::Polyline, mesh = c.op == DrawListEntry::Op::Triangles;
    if (!(stroke || mesh) || c.outline) continue;
    bool reached = false;
    for (const RectI& r : rects) reached = reached || !RectI::Intersection(c.reach, r).IsEmpty();
    if (!reached) continue;
    if (auto it = before.find(c.hash); it != before.end() && sameGeometry(*it->second, c)) {
      c.outline = it->second->outline;
      c.strokeGeometry = it->second->strokeGeometry;
      continue;
    }
    todo.push_back({&c, stroke ? grownFrom(c) : nullptr, {}, {}});
  }
  // A stroke grown from one that nothing else holds (no other command here grew from it or
  // took it as it stood) takes its geometry over, so the old sides and discs are not copied.
  for (Preparation& t : todo) {
    if (!t.from || t.from->strokeGeometry.use_count() != 1 || t.from->outline.use_count() != 1) continue;
    bool alone = true;
    for (const Preparation& u : todo) alone = alone && (&u == &t || u.from != t.from);
    if (!alone) continue;
    DrawListEntry& from = previous->commands_[static_cast<std::size_t>(t.from - previous->commands_.data())];
    t.geometry = std::move(from.strokeGeometry);
    t.outline = std::move(from.outline);
    from.strokeGeometry.reset();
    from.outline.reset();
  }
  return static_cast<int>(todo.size());
}

void DrawList::Prepare(int i) {
  Preparation& p = todo_[static_cast<std::size_t>(i)];
  DrawListEntry& c = *p.at;
  if (p.geometry) {
    // Taken over from the picture before: grown where it lies, else built again in the same.
    std::shared_ptr<detail::StrokeGeometry> g = std::move(p.geometry);
    std::shared_ptr<detail::TriangleOutline> outline = std::move(p.outline);
    if (!detail::ExtendStrokeInPlace(c.points.data(), c.points.size(), c.stroke, *g, *outline)) {
      detail::BuildStroke(c.points.data(), c.points.size(), c.stroke, *g);
      detail::BuildTriangleOutline(g->positions, g->indices, g->pieceStarts, *outline);
    }
    c.strokeGeometry = std::move(g);
    c.outline = std::move(outline);
    return;
  }
  const DrawListEntry* from = p.from;
  auto outline = std::make_shared<detail::TriangleOutline>();
  if (c.op == DrawListEntry::Op::Triangles) {
    detail::BuildTriangleOutline(c.points, c.ints, {}, *outline);
  } else {
    auto g = std::make_shared<detail::StrokeGeometry>();
    if (!from || !detail::ExtendStroke(*from->strokeGeometry, *from->outline, c.points.data(), c.points.size(),
                                       c.stroke, *g, *outline)) {
      detail::BuildStroke(c.points.data(), c.points.size(), c.stroke, *g);
      detail::BuildTriangleOutline(g->positions, g->indices, g->pieceStarts, *outline);
    }
    c.strokeGeometry = std::move(g);
  }
  c.outline = std::move(outline);
}

RectI DrawList::PreparedReach(int i) const { return todo_[static_cast<std::size_t>(i)].at->reach; }

void DrawList::PrepareForReplay(const std::vector<RectI>& rects, RasterWorkers* workers, int threads,
                                DrawList* previous) {
  const int n = BeginPreparation(rects, previous);
  auto prepare = [&](int i) { Prepare(i); };
  if (workers && threads > 1 && n > 1) {
    workers->Run(n, prepare, threads);
    return;
  }
  for (int i = 0; i < n; ++i) prepare(i);
}

// Goes through the whole list, whatever a later Replay may skip, and through textured paints as
// well as images. A texture used by three commands is asked three times.
void DrawList::PrepareTextures() const {
  for (std::size_t i = 0; i < count_; ++i)
    if (const Texture* t = TextureOf(commands_[i])) t->PrepareForSampling();
}

namespace {

// An open, undashed stroke of one width and one colour that only gained points at its end (the
// line a player is drawing): its earlier sides, joins and start cap are the very triangles they
// were, each piece's coverage depends on that piece alone and the pieces join by maximum, so
// only the pixels near the old end (its cap becomes a join) and the new part can change. Those
// are put in tail (the last old side on, grown by the width as Finish grows a stroke).
bool GrewAtItsEnd(const DrawListEntry& a, const DrawListEntry& b, RectI& tail) {
  if (a.op != DrawListEntry::Op::Polyline || b.op != DrawListEntry::Op::Polyline || a.clip != b.clip) return false;
  const StrokeStyle &s = a.stroke, &t = b.stroke;
  if (s.startWidth != s.endWidth || s.startColor != s.endColor || s.closed || s.dashLength > 0) return false;
  if (t.startWidth != s.startWidth || t.endWidth != s.endWidth || t.startColor != s.startColor ||
      t.endColor != s.endColor || t.closed != s.closed || t.roundJoins != s.roundJoins || t.roundCaps != s.roundCaps ||
      t.dashLength != s.dashLength || t.gapLength != s.gapLength)
    return false;
  const std::size_t n = a.points.size();
  if (n < 2 || b.points.size() <= n) return false;
  if (std::memcmp(a.points.data(), b.points.data(), n * sizeof(Vec2)) != 0) return false;
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (std::size_t i = n - 2; i < b.points.size(); ++i) {
    const Vec2 p = b.points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  const float pad = std::max(0.0f, s.startWidth) + 2;
  if (!std::isfinite(pad)) return false;
  const float x0 = std::clamp(lo.x - pad, -1e8f, 1e8f), y0 = std::clamp(lo.y - pad, -1e8f, 1e8f);
  const float x1 = std::clamp(hi.x + pad, -1e8f, 1e8f), y1 = std::clamp(hi.y + pad, -1e8f, 1e8f);
  RectI r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
  r.width = static_cast<int>(std::ceil(x1)) - r.x;
  r.height = static_cast<int>(std::ceil(y1)) - r.y;
  tail = RectI::Intersection(r, b.clip);
  return true;
}

}  // namespace

void DrawList::Damage(const DrawList& before, const DrawList& after, DamageGrid& grid) {
  auto mark = [&](const DrawListEntry& c) { grid.Mark(c.reach); };
  auto same = [](const DrawListEntry& a, const DrawListEntry& b) {
    return a.hash == b.hash && a.op == b.op && a.reach == b.reach;
  };
  const std::size_t n = before.size(), m = after.size();
  // The unchanged start and end of the picture, then the middle matched in order: commands kept
  // in both, in the same order, leave their rows alone; every other one, old or new, damages
  // its rows.
  std::size_t head = 0;
  while (head < n && head < m && same(before[head], after[head])) ++head;
  std::size_t tail = 0;
  while (tail < n - head && tail < m - head && same(before[n - 1 - tail], after[m - 1 - tail])) ++tail;
  const std::size_t oldEnd = n - tail, newEnd = m - tail;
  if (head == oldEnd) {
    for (std::size_t j = head; j < newEnd; ++j) mark(after[j]);
    return;
  }
  if (head == newEnd) {
    for (std::size_t i = head; i < oldEnd; ++i) mark(before[i]);
    return;
  }
  thread_local std::unordered_map<std::uint64_t, std::vector<std::size_t>> at;
  at.clear();
  for (std::size_t i = head; i < oldEnd; ++i) at[before[i].hash].push_back(i);
  std::size_t next = head;  // the first old command not yet matched or passed
  for (std::size_t j = head; j < newEnd; ++j) {
    const DrawListEntry& c = after[j];
    std::size_t found = oldEnd;
    if (auto it = at.find(c.hash); it != at.end()) {
      auto& list = it->second;
      auto k = std::lower_bound(list.begin(), list.end(), next);
      for (; k != list.end(); ++k)
        if (same(before[*k], c)) {
          found = *k;
          break;
        }
    }
    RectI grownEnd;
    if (found == oldEnd && next < oldEnd && GrewAtItsEnd(before[next], c, grownEnd)) {
      // The stroke being drawn, in its place: only its new end is drawn again.
      grid.Mark(grownEnd);
      ++next;
      continue;
    }
    if (found == oldEnd) {
      mark(c);
      continue;
    }
    for (std::size_t i = next; i < found; ++i) mark(before[i]);
    next = found + 1;
  }
  for (std::size_t i = next; i < oldEnd; ++i) mark(before[i]);
}

}  // namespace pel
