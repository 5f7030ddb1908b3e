#include "engine/render/Surface.h"

#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Debug.h"
#include "engine/core/FileWrite.h"
#include "engine/render/CoverageRaster.h"
#include "engine/render/DrawList.h"
#include "engine/render/SpanPath.h"
#include "engine/render/StrokeGeometry.h"
#include "engine/render/Texture.h"
#include "engine/render/TriangleUnion.h"

namespace pel {
namespace {

constexpr float kMinCoverage = 1.0f / 1024.0f;

// Branch-free clamp to 0..1 (min and max instructions), for the per-pixel paths.
inline float Sat(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

inline std::uint32_t PackPremultiplied(float r, float g, float b, float a) {
  auto q = [](float v) { return static_cast<std::uint32_t>(static_cast<int>(Sat(v) * 255.0f + 0.5f)); };
  return q(r) | (q(g) << 8) | (q(b) << 16) | (q(a) << 24);
}

// Source-over of a premultiplied colour (0..1) onto a packed premultiplied pixel.
inline void Blend(std::uint32_t& dst, float r, float g, float b, float a) {
  if (a >= 0.9995f) {
    dst = PackPremultiplied(r, g, b, 1.0f);
    return;
  }
  if (a <= 0 && r <= 0 && g <= 0 && b <= 0) return;
  float inv = (1.0f - a) * (1.0f / 255.0f);
  std::uint32_t d = dst;
  float dr = static_cast<float>(d & 0xff), dg = static_cast<float>((d >> 8) & 0xff);
  float db = static_cast<float>((d >> 16) & 0xff), da = static_cast<float>(d >> 24);
  dst = PackPremultiplied(r + dr * inv, g + dg * inv, b + db * inv, a + da * inv);
}

// How many leading pixels of cov are fully covered: whole blocks of exact ones (the inside of a
// shape) are found eight at a time, so solid runs can be written as one fill.
inline int FullRun(const float* cov, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi32(0x3f800000);
    const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + i)), one);
    const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + i + 4)), one);
    if (_mm_movemask_epi8(_mm_and_si128(a, b)) != 0xffff) break;
#else
    std::uint32_t bits[8];
    std::memcpy(bits, cov + i, sizeof bits);
    std::uint32_t any = 0;
    for (std::uint32_t b : bits) any |= b ^ 0x3f800000u;
    if (any) break;
#endif
  }
  while (i < n && cov[i] >= 0.9995f) ++i;
  return i;
}

// p * k / 256 on all four channels, rounded; k in 0..256 (256 leaves p as it is).
inline std::uint32_t ScalePacked(std::uint32_t p, std::uint32_t k) {
  const std::uint32_t rb = (((p & 0x00ff00ffu) * k + 0x00800080u) >> 8) & 0x00ff00ffu;
  const std::uint32_t ag = (((p >> 8) & 0x00ff00ffu) * k + 0x00800080u) & 0xff00ff00u;
  return rb | ag;
}

// Source-over of packed premultiplied colours in integers, within a step of Blend. Lanes are
// saturated, so rounding can never carry into the next channel.
inline std::uint32_t OverPacked(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t sa = src >> 24;
  if (sa == 255) return src;
  const std::uint32_t inv = 256 - sa - (sa >> 7);
  std::uint32_t rb = (src & 0x00ff00ffu) + ((((dst & 0x00ff00ffu) * inv + 0x00800080u) >> 8) & 0x00ff00ffu);
  std::uint32_t ag = ((src >> 8) & 0x00ff00ffu) +
                     (((((dst >> 8) & 0x00ff00ffu) * inv + 0x00800080u) >> 8) & 0x00ff00ffu);
  std::uint32_t m = rb & 0x01000100u;
  rb = (rb | (m - (m >> 8))) & 0x00ff00ffu;
  m = ag & 0x01000100u;
  ag = (ag | (m - (m >> 8))) & 0x00ff00ffu;
  return rb | (ag << 8);
}

// Packed premultiplied texels times a premultiplied tint and the coverage, blended over row.
inline void BlendTexels(std::uint32_t* row, const std::uint32_t* texels, const float* cov, int count, float tr,
                        float tg, float tb, float ta) {
  if (tr == ta && tg == ta && tb == ta) {
    // A white tint (with any opacity) scales all channels alike: integer all the way.
    for (int i = 0; i < count; ++i) {
      const std::uint32_t p = texels[i];
      const float c = cov[i];
      if (c <= kMinCoverage || !p) continue;
      const std::uint32_t k = static_cast<std::uint32_t>(static_cast<int>(c * ta * 256.0f + 0.5f));
      row[i] = OverPacked(ScalePacked(p, k), row[i]);
    }
    return;
  }
  constexpr float k = 1.0f / 255.0f;
  const float kr = tr * k, kg = tg * k, kb = tb * k, ka = ta * k;
  for (int i = 0; i < count; ++i) {
    const float c = cov[i];
    const std::uint32_t p = texels[i];
    if (c <= kMinCoverage || !p) continue;
    Blend(row[i], static_cast<float>(p & 0xff) * kr * c, static_cast<float>((p >> 8) & 0xff) * kg * c,
          static_cast<float>((p >> 16) & 0xff) * kb * c, static_cast<float>(p >> 24) * ka * c);
  }
}

// Evaluates a paint at pixel centres, giving premultiplied colour.
class PaintSampler {
 public:
  explicit PaintSampler(const Paint& p) : paint_(p) {
    if (p.kind == Paint::Kind::Solid || (p.kind == Paint::Kind::Textured && !p.texture)) {
      constant_ = true;
      Color c = p.color;
      float a = Clamp01(c.a);
      k_[0] = Clamp01(c.r) * a;
      k_[1] = Clamp01(c.g) * a;
      k_[2] = Clamp01(c.b) * a;
      k_[3] = a;
    } else if (p.kind == Paint::Kind::LinearGradient) {
      Vec2 d = p.to - p.from;
      float l2 = d.SqrLength();
      gdir_ = l2 > 1e-12f ? d / l2 : Vec2{};
    } else {
      const Affine2& m = p.uvFromPixel;
      float tw = static_cast<float>(p.texture->width()), th = static_cast<float>(p.texture->height());
      float rx = std::hypot(m.a * tw, m.b * th), ry = std::hypot(m.c * tw, m.d * th);
      lod_ = std::log2(std::max(1e-6f, std::max(rx, ry)));
    }
  }
  bool constant() const { return constant_; }
  const float* constantColor() const { return k_; }

  bool gradient() const { return paint_.kind == Paint::Kind::LinearGradient; }
  // A gradient's parameter (before clamping) is tRow(y) + tStep() * (x - from.x): a plane
  // along each row, zero steps for a vertical gradient.
  float tRow(float y) const { return (y - paint_.from.y) * gdir_.y; }
  float tStep() const { return gdir_.x; }
  // The gradient's straight colour at parameter t (clamped here), premultiplied into out.
  void GradientAt(float t, float out[4]) const {
    t = Clamp01(t);
    const Color& a = paint_.fromColor;
    const Color& b = paint_.toColor;
    Premultiply({a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t}, out);
  }
  float GradientT(float x, float y) const { return (x - paint_.from.x) * gdir_.x + tRow(y); }

  // Premultiplied colour at pixel point (x, y), times the straight colour mul.
  void At(float x, float y, float out[4]) const {
    if (constant_) {
      out[0] = k_[0], out[1] = k_[1], out[2] = k_[2], out[3] = k_[3];
      return;
    }
    if (paint_.kind == Paint::Kind::LinearGradient) {
      GradientAt(GradientT(x, y), out);
      return;
    }
    Vec2 uv = paint_.uvFromPixel.Apply({x, y});
    SampleTexture(uv.x, uv.y, lod_, out);
  }
  // Texture sample times the tint, premultiplied.
  void SampleTexture(float u, float v, float lod, float out[4]) const {
    float t[4];
    paint_.texture->Sample(u, v, lod, paint_.wrap, t);
    const Color& c = paint_.color;
    float a = Clamp01(c.a);
    out[0] = t[0] * Clamp01(c.r) * a;
    out[1] = t[1] * Clamp01(c.g) * a;
    out[2] = t[2] * Clamp01(c.b) * a;
    out[3] = t[3] * a;
  }
  // The paint's straight colour before texturing (solid, gradient at the point, or tint).
  Color BaseAt(float x, float y) const {
    if (paint_.kind == Paint::Kind::LinearGradient) {
      const float t = Clamp01(GradientT(x, y));
      const Color& a = paint_.fromColor;
      const Color& b = paint_.toColor;
      return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    return paint_.color;
  }
  const Paint& paint() const { return paint_; }
  float lod() const { return lod_; }

  static void Premultiply(const Color& c, float out[4]) {
    float a = Clamp01(c.a);
    out[0] = Clamp01(c.r) * a;
    out[1] = Clamp01(c.g) * a;
    out[2] = Clamp01(c.b) * a;
    out[3] = a;
  }

 private:
  const Paint& paint_;
  bool constant_ = false;
  float k_[4] = {0, 0, 0, 0};
  Vec2 gdir_;
  float lod_ = 0;
};

// The rows a surface writes, over its whole width: where coverage is worked out. Columns are
// never narrowed to a view's, so a row's coverage (and anything stepped along it) comes out the
// same in every view; only the writes are kept to the view.
RectI WrittenRows(const Surface& s) { return {0, s.rowFrom(), s.width(), s.rowTo() - s.rowFrom()}; }

// The part [lo, hi) of a row's run of count pixels from x0 that lies in the written columns.
struct WrittenSpan {
  int lo, hi;
  WrittenSpan(const Surface& s, int x0, int count)
      : lo(std::clamp(s.writeRect().x - x0, 0, count)), hi(std::clamp(s.writeRect().xMax() - x0, lo, count)) {}
  bool Has(int i) const { return i >= lo && i < hi; }
};

detail::CoverageRaster& Raster() {
  thread_local detail::CoverageRaster raster;
  return raster;
}

// The pixel rectangle around points, one pixel wider, inside clip and rows.
RectI RegionOf(const Vec2* pts, std::size_t n, const RectI& clip, const RectI& rows, float pad = 1.0f) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) continue;
    x0 = std::min(x0, pts[i].x), y0 = std::min(y0, pts[i].y);
    x1 = std::max(x1, pts[i].x), y1 = std::max(y1, pts[i].y);
  }
  if (x0 > x1) return {};
  // Keep far-off points from overflowing int.
  x0 = std::clamp(x0 - pad, -1e8f, 1e8f), y0 = std::clamp(y0 - pad, -1e8f, 1e8f);
  x1 = std::clamp(x1 + pad, -1e8f, 1e8f), y1 = std::clamp(y1 + pad, -1e8f, 1e8f);
  RectI r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
  r.width = static_cast<int>(std::ceil(x1)) - r.x;
  r.height = static_cast<int>(std::ceil(y1)) - r.y;
  return RectI::Intersection(RectI::Intersection(r, clip), rows);
}

// The triangles' outline, in the order the raster gets it. Each triangle is wound to add
// coverage; an edge two triangles share runs both ways and its two halves cancel exactly, so
// only the edges that do not cancel are rasterised (a fan of n triangles costs its outline, not
// 3n edges). An edge left k times over is listed k times.
template <class Valid>
void CollectTriangleEdges(std::span<const Vec2> positions, std::span<const int> indices, std::size_t t0, std::size_t t1,
                          Valid valid, std::vector<std::pair<Vec2, Vec2>>& out) {
  thread_local std::vector<std::pair<std::uint64_t, int>> edges;
  edges.clear();
  auto add = [&](int a, int b) {
    if (a < b) edges.push_back({(static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b), 1});
    else edges.push_back({(static_cast<std::uint64_t>(b) << 32) | static_cast<std::uint32_t>(a), -1});
  };
  for (std::size_t t = t0; t < t1; ++t) {
    if (!valid(t)) continue;
    int ia = indices[t * 3], ib = indices[t * 3 + 1], ic = indices[t * 3 + 2];
    float area = Vec2::Cross(positions[ib] - positions[ia], positions[ic] - positions[ia]);
    if (area == 0 || !std::isfinite(area)) continue;
    if (area < 0) std::swap(ib, ic);
    add(ia, ib);
    add(ib, ic);
    add(ic, ia);
  }
  std::sort(edges.begin(), edges.end());
  for (std::size_t i = 0; i < edges.size();) {
    std::uint64_t key = edges[i].first;
    int net = 0;
    for (; i < edges.size() && edges[i].first == key; ++i) net += edges[i].second;
    if (net == 0) continue;
    int lo = static_cast<int>(key >> 32), hi = static_cast<int>(key & 0xffffffffu);
    Vec2 a = positions[lo], b = positions[hi];
    if (net < 0) std::swap(a, b);
    for (int k = 0; k < std::abs(net); ++k) out.push_back({a, b});
  }
}

template <class Valid>
void AddTriangleEdges(detail::CoverageRaster& r, std::span<const Vec2> positions, std::span<const int> indices,
                      std::size_t t0, std::size_t t1, Valid valid) {
  thread_local std::vector<std::pair<Vec2, Vec2>> lines;
  lines.clear();
  CollectTriangleEdges(positions, indices, t0, t1, valid, lines);
  for (const auto& [a, b] : lines) r.AddLine(a, b);
}

// Pixels covered by a union of pieces, each piece's exact coverage combined by maximum: where
// pieces overlap on an anti-aliased edge (a stroke's joins along its sides) the edge keeps its
// true softness instead of adding up to a hard, scalloped one.
class CoverageMask {
 public:
  void Begin(const RectI& region) {
    region_ = region;
    cov_.assign(static_cast<std::size_t>(region.width) * region.height, 0.0f);
    rowMin_.assign(region.height, region.width);
    rowMax_.assign(region.height, -1);
  }
  void Merge(int y, int x0, int count, const float* cov) {
    int row = y - region_.y;
    if (row < 0 || row >= region_.height) return;
    int lo = std::max(x0, region_.x), hi = std::min(x0 + count, region_.xMax());
    if (hi <= lo) return;
    float* dst = &cov_[static_cast<std::size_t>(row) * region_.width];
    for (int x = lo; x < hi; ++x) dst[x - region_.x] = std::max(dst[x - region_.x], cov[x - x0]);
    rowMin_[row] = std::min(rowMin_[row], lo - region_.x);
    rowMax_[row] = std::max(rowMax_[row], hi - 1 - region_.x);
  }
  template <class F>
  void ForEachRow(F&& fn) const {
    for (int row = 0; row < region_.height; ++row) {
      if (rowMax_[row] < rowMin_[row]) continue;
      fn(region_.y + row, region_.x + rowMin_[row], rowMax_[row] - rowMin_[row] + 1,
         &cov_[static_cast<std::size_t>(row) * region_.width + rowMin_[row]]);
    }
  }

 private:
  RectI region_;
  std::vector<float> cov_;
  std::vector<int> rowMin_, rowMax_;
};

CoverageMask& Mask() {
  thread_local CoverageMask mask;
  return mask;
}

// Blend of premultiplied colour (r, g, b, a) over packed pixel d, as Blend computes it but
// without branches (the skip of a transparent source and the opaque shortcut become selects),
// so that a loop of it vectorises: every lane gives the bits Blend gives.
inline std::uint32_t BlendValue(std::uint32_t d, float r, float g, float b, float a) {
  auto q = [](float v) { return static_cast<std::uint32_t>(static_cast<int>(Sat(v) * 255.0f + 0.5f)); };
  const float inv = (1.0f - a) * (1.0f / 255.0f);
  const float dr = static_cast<float>(d & 0xff), dg = static_cast<float>((d >> 8) & 0xff);
  const float db = static_cast<float>((d >> 16) & 0xff), da = static_cast<float>(d >> 24);
  // Both results are worked out and one is selected: a branch around arithmetic would keep the
  // compiler from vectorising (the arithmetic could raise a floating-point flag).
  const float orr = r + dr * inv, og = g + dg * inv, ob = b + db * inv, oa = a + da * inv;
  const bool opaque = a >= 0.9995f;
  const std::uint32_t over = q(opaque ? r : orr) | (q(opaque ? g : og) << 8) | (q(opaque ? b : ob) << 16) |
                             (q(opaque ? 1.0f : oa) << 24);
  const bool nothing = (a <= 0) & (r <= 0) & (g <= 0) & (b <= 0);
  return nothing ? d : over;
}

// Keeps the compiler from vectorising the loop it stands in (the scalar span path).
template <bool kScalar>
[[gnu::always_inline]] inline void OnePixelAtATime() {
  if constexpr (kScalar) asm volatile("");
}

// The span loops, each written once and built three ways (SpanPath.h). No call and no branch
// per pixel: the compiler vectorises them.
// A translucent colour k times the coverage over row[lo, hi).
template <bool kScalar>
[[gnu::always_inline]] inline void BlendConstantBody(std::uint32_t* __restrict row, const float* __restrict cov, int lo,
                                                     int hi, const float* k) {
  const float k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3];
  for (int i = lo; i < hi; ++i) {
    const float c = cov[i];
    const std::uint32_t d = row[i];
    const std::uint32_t v = BlendValue(d, k0 * c, k1 * c, k2 * c, k3 * c);
    row[i] = c > kMinCoverage ? v : d;
    OnePixelAtATime<kScalar>();
  }
}

// A gradient that changes along the row over row[lo, hi) (pixel i has its centre at
// xc0 + i): the parameter is a plane, worked out at each pixel from the pixel alone, so a
// span begun anywhere gives every pixel the same colour. g: from colour, its change to the
// end colour, then the gradient's from.x and its step along x.
template <bool kScalar>
[[gnu::always_inline]] inline void BlendGradientBody(std::uint32_t* __restrict row, const float* __restrict cov, int lo,
                                                     int hi, float xc0, float tRow, const float* g) {
  const float ar = g[0], ag = g[1], ab = g[2], aa = g[3];
  const float dr = g[4], dg = g[5], db = g[6], da = g[7];
  const float fx = g[8], step = g[9];
  for (int i = lo; i < hi; ++i) {
    const float c = cov[i];
    const std::uint32_t d = row[i];
    const float t = Clamp01((xc0 + static_cast<float>(i) - fx) * step + tRow);
    const float al = Clamp01(aa + da * t);
    const float r = Clamp01(ar + dr * t) * al, gr = Clamp01(ag + dg * t) * al, bl = Clamp01(ab + db * t) * al;
    const std::uint32_t v = BlendValue(d, r * c, gr * c, bl * c, al * c);
    row[i] = c > kMinCoverage ? v : d;
    OnePixelAtATime<kScalar>();
  }
}

// Colour k through an 8-bit mask over row[0, n).
template <bool kScalar>
[[gnu::always_inline]] inline void BlendMaskBody(std::uint32_t* __restrict row, const std::uint8_t* __restrict m, int n,
                                                 const float* k) {
  const float k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3];
  for (int i = 0; i < n; ++i) {
    const std::uint8_t v = m[i];
    const std::uint32_t d = row[i];
    const float c = static_cast<float>(v) / 255.0f;
    const std::uint32_t b = BlendValue(d, k0 * c, k1 * c, k2 * c, k3 * c);
    row[i] = v ? b : d;
    OnePixelAtATime<kScalar>();
  }
}

// Pixels lo..hi of a row under one plane of a vertex-coloured mesh whose colour changes along
// the row (the row's pixel i is column xs + i, its centre dx from the plane's origin column): g
// holds the plane's colour in this row at that column, its change per pixel along x and the
// tint. Opaque fully covered pixels take the colour, the rest are blended by coverage, a pixel
// with no coverage is kept: what the pixel-by-pixel form does, each pixel worked out alone.
template <bool kScalar>
[[gnu::always_inline]] inline void PlaneRunBody(std::uint32_t* __restrict row, const float* __restrict cov, int lo,
                                                int hi, int xs, float originX, const float* g) {
  const float b0 = g[0], b1 = g[1], b2 = g[2], b3 = g[3];
  const float s0 = g[4], s1 = g[5], s2 = g[6], s3 = g[7];
  const float kr = g[8], kg = g[9], kb = g[10], ka = g[11];
  for (int i = lo; i < hi; ++i) {
    const float c = cov[i];
    const std::uint32_t d = row[i];
    const float dx = static_cast<float>(xs + i) + 0.5f - originX;
    const float a = Sat(Sat(b3 + s3 * dx) * ka);
    const float cr = Sat(Sat(b0 + s0 * dx) * kr) * a, cg = Sat(Sat(b1 + s1 * dx) * kg) * a;
    const float cb = Sat(Sat(b2 + s2 * dx) * kb) * a;
    // An opaque, fully covered pixel takes the colour itself, the others the colour times the
    // coverage over what is there. The choice is arithmetic, not a select on a comparison of c,
    // which the compiler does not vectorise: with op one, c and a * c lie within a thousandth
    // of one, where 1 - x is exact and x + (1 - x) is exactly one; with op zero, x + 0 is x.
    const float o = c >= 0.9995f ? 1.0f : 0.0f;
    const float op = a >= 0.9995f ? o : 0.0f;
    const float f = c + op * (1.0f - c), ac = a * c;
    const std::uint32_t v = BlendValue(d, cr * f, cg * f, cb * f, ac + op * (1.0f - ac));
    row[i] = c > kMinCoverage ? v : d;
    OnePixelAtATime<kScalar>();
  }
}

struct SpanKernels {
  void (*blendConstant)(std::uint32_t*, const float*, int, int, const float*);
  void (*blendGradient)(std::uint32_t*, const float*, int, int, float, float, const float*);
  void (*blendMask)(std::uint32_t*, const std::uint8_t*, int, const float*);
  void (*planeRun)(std::uint32_t*, const float*, int, int, int, float, const float*);
};

#define PEL_SPAN_KERNELS(NAME, ATTR, SCALAR)                                                                 \
  ATTR void BlendConstant##NAME(std::uint32_t* row, const float* cov, int lo, int hi, const float* k) {      \
    BlendConstantBody<SCALAR>(row, cov, lo, hi, k);                                                          \
  }                                                                                                          \
  ATTR void BlendGradient##NAME(std::uint32_t* row, const float* cov, int lo, int hi, float xc0, float tRow, \
                                const float* g) {                                                            \
    BlendGradientBody<SCALAR>(row, cov, lo, hi, xc0, tRow, g);                                               \
  }                                                                                                          \
  ATTR void BlendMask##NAME(std::uint32_t* row, const std::uint8_t* m, int n, const float* k) {              \
    BlendMaskBody<SCALAR>(row, m, n, k);                                                                     \
  }                                                                                                          \
  ATTR void PlaneRun##NAME(std::uint32_t* row, const float* cov, int lo, int hi, int xs, float originX,      \
                           const float* g) {                                                                 \
    PlaneRunBody<SCALAR>(row, cov, lo, hi, xs, originX, g);                                                  \
  }                                                                                                          \
  constexpr SpanKernels k##NAME##Kernels = {BlendConstant##NAME, BlendGradient##NAME, BlendMask##NAME, PlaneRun##NAME};

PEL_SPAN_KERNELS(Scalar, , true)
PEL_SPAN_KERNELS(Vector, , false)
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define PEL_HAVE_WIDE_SPANS 1
// AVX2 without FMA: no multiply-add is fused, so every result is the one the other paths give.
PEL_SPAN_KERNELS(Wide, [[gnu::target("avx2")]], false)
#endif
#undef PEL_SPAN_KERNELS

bool WideAvailable() {
#ifdef PEL_HAVE_WIDE_SPANS
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

std::atomic<int> g_spanPath{-1};

const SpanKernels& Kernels() {
  const int p = g_spanPath.load(std::memory_order_relaxed);
  const detail::SpanPath path = p >= 0 ? static_cast<detail::SpanPath>(p)
                                       : (WideAvailable() ? detail::SpanPath::Wide : detail::SpanPath::Vector);
  switch (path) {
    case detail::SpanPath::Scalar: return kScalarKernels;
#ifdef PEL_HAVE_WIDE_SPANS
    case detail::SpanPath::Wide: return kWideKernels;
#endif
    default: return kVectorKernels;
  }
}

inline void BlendConstantSpan(std::uint32_t* row, const float* cov, int lo, int hi, const float k[4]) {
  if (hi > lo) Kernels().blendConstant(row, cov, lo, hi, k);
}

// One premultiplied colour k (0..1) times the coverage over row[lo, hi): an opaque colour
// writes runs of full coverage as one fill.
inline void FillConstantSpan(std::uint32_t* row, const float* cov, int lo, int hi, const float k[4]) {
  if (k[3] >= 0.9995f) {
    const std::uint32_t solid = PackPremultiplied(k[0], k[1], k[2], 1);
    for (int i = lo; i < hi; ++i) {
      const float c = cov[i];
      if (c >= 0.9995f) {
        const int n = FullRun(cov + i, hi - i);
        std::fill_n(row + i, n, solid);
        i += n - 1;
      } else if (c > kMinCoverage) {
        Blend(row[i], k[0] * c, k[1] * c, k[2] * c, c);
      }
    }
    return;
  }
  BlendConstantSpan(row, cov, lo, hi, k);
}

// A gradient that changes along the row over row[lo, hi), pixel i centred at xc0 + i.
inline void FillGradientSpan(std::uint32_t* row, const float* cov, int lo, int hi, float xc0, const PaintSampler& ps,
                             float tRow) {
  if (hi <= lo) return;
  const Color& a = ps.paint().fromColor;
  const Color& b = ps.paint().toColor;
  const float g[10] = {a.r, a.g, a.b, a.a, b.r - a.r, b.g - a.g, b.b - a.b, b.a - a.a, ps.paint().from.x, ps.tStep()};
  Kernels().blendGradient(row, cov, lo, hi, xc0, tRow, g);
}

// Composites coverage rows (rows(fn) calls fn(y, x0, count, coverage) per row) with paint.
template <class Rows>
void FillRows(Surface& s, const PaintSampler& ps, Rows&& rows) {
  std::uint32_t* px = s.data();
  const int w = s.width();
  if (ps.constant()) {
    const float* k = ps.constantColor();
    rows([&](int y, int x0, int count, const float* cov) {
      // Each pixel on its own: the written part alone.
      const WrittenSpan span(s, x0, count);
      FillConstantSpan(px + static_cast<std::size_t>(y) * w + x0, cov, span.lo, span.hi, k);
    });
    return;
  }
  if (ps.gradient()) {
    rows([&](int y, int x0, int count, const float* cov) {
      std::uint32_t* row = px + static_cast<std::size_t>(y) * w + x0;
      const WrittenSpan span(s, x0, count);
      const float tRow = ps.tRow(static_cast<float>(y) + 0.5f);
      if (ps.tStep() == 0) {
        // A vertical gradient: one colour along the whole row.
        float k[4];
        ps.GradientAt(tRow, k);
        FillConstantSpan(row, cov, span.lo, span.hi, k);
        return;
      }
      FillGradientSpan(row, cov, span.lo, span.hi, static_cast<float>(x0) + 0.5f, ps, tRow);
    });
    return;
  }
  rows([&](int y, int x0, int count, const float* cov) {
    std::uint32_t* row = px + static_cast<std::size_t>(y) * w + x0;
    const WrittenSpan span(s, x0, count);
    if (ps.paint().kind == Paint::Kind::Textured) {
      // The row's texels in one pass, then the tint and the blend.
      thread_local std::vector<std::uint32_t> texelStore;
      std::vector<std::uint32_t>& texels = texelStore;
      if (texels.size() < static_cast<std::size_t>(count)) texels.resize(static_cast<std::size_t>(count));
      const Affine2& m = ps.paint().uvFromPixel;
      const Vec2 uv = m.Apply({static_cast<float>(x0) + 0.5f, static_cast<float>(y) + 0.5f});
      // Only the written part is sampled, each texel as the whole run gives it.
      ps.paint().texture->SampleSpanPacked(uv.x, uv.y, m.a, m.b, span.hi, ps.lod(), ps.paint().wrap, texels.data(),
                                           span.lo);
      const Color& t = ps.paint().color;
      const float ta = Sat(t.a), tr = Sat(t.r) * ta, tg = Sat(t.g) * ta, tb = Sat(t.b) * ta;
      BlendTexels(row + span.lo, texels.data() + span.lo, cov + span.lo, span.hi - span.lo, tr, tg, tb, ta);
      return;
    }
    float col[4];
    for (int i = span.lo; i < span.hi; ++i) {
      float c = cov[i];
      if (c <= kMinCoverage) continue;
      ps.At(static_cast<float>(x0 + i) + 0.5f, static_cast<float>(y) + 0.5f, col);
      Blend(row[i], col[0] * c, col[1] * c, col[2] * c, col[3] * c);
    }
  });
}

// Composites the resolved raster with paint.
void FillResolved(Surface& s, const PaintSampler& ps) {
  FillRows(s, ps, [](auto&& fn) { Raster().Resolve(fn); });
}

// No pixel is known to be fully covered before its distance is taken.
struct NoSolidRow {
  bool operator()(float, float&, float&) const { return false; }
};

// Coverage of a shape given by a signed distance (negative inside) at pixel centres.
// solidRow(cy, lo, hi) may tell that the centres lo <= x <= hi of the row at cy are fully
// covered: they skip the distance. Each row's coverage is worked out in one pass and handed to
// the span code of FillRows, so solid and gradient paints take the paths polygons take.
template <class Dist, class SolidRow = NoSolidRow>
void FillByDistance(Surface& s, RectI region, const PaintSampler& ps, float feather, Dist dist,
                    SolidRow solidRow = {}) {
  if (region.IsEmpty()) return;
  const float width = std::max(1.0f, feather);
  const bool soft = feather > 1.0f;
  if (ps.paint().kind == Paint::Kind::Textured && ps.paint().texture) {
    // Textures are sampled at each pixel centre, as they always were here.
    std::uint32_t* px = s.data();
    float col[4];
    for (int y = region.y; y < region.yMax(); ++y) {
      std::uint32_t* row = px + static_cast<std::size_t>(y) * s.width();
      const float cy = static_cast<float>(y) + 0.5f;
      for (int x = region.x; x < region.xMax(); ++x) {
        const float cx = static_cast<float>(x) + 0.5f;
        float c = Clamp01(0.5f - dist(cx, cy) / width);
        if (soft) c = c * c * (3 - 2 * c);
        if (c <= kMinCoverage) continue;
        ps.At(cx, cy, col);
        Blend(row[x], col[0] * c, col[1] * c, col[2] * c, col[3] * c);
      }
    }
    return;
  }
  thread_local std::vector<float> covStore;
  std::vector<float>& cov = covStore;
  if (cov.size() < static_cast<std::size_t>(region.width)) cov.resize(static_cast<std::size_t>(region.width));
  auto rows = [&](auto&& fn) {
    float* __restrict c = cov.data();
    const float x0 = static_cast<float>(region.x) + 0.5f;
    for (int y = region.y; y < region.yMax(); ++y) {
      const float cy = static_cast<float>(y) + 0.5f;
      // Pixels x with centres in [lo, hi]: ceil(lo - 0.5) <= x <= floor(hi - 0.5).
      int inFrom = region.xMax(), inTo = region.xMax();
      float lo = 0, hi = 0;
      if (solidRow(cy, lo, hi) && lo <= hi) {
        inFrom = std::clamp(static_cast<int>(std::ceil(std::max(lo, -1e8f) - 0.5f)), region.x, region.xMax());
        inTo = std::clamp(static_cast<int>(std::floor(std::min(hi, 1e8f) - 0.5f)) + 1, inFrom, region.xMax());
      }
      const int n = region.width, a = inFrom - region.x, b = inTo - region.x;
      auto edge = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
          float v = Clamp01(0.5f - dist(x0 + static_cast<float>(i), cy) / width);
          if (soft) v = v * v * (3 - 2 * v);
          c[i] = v;
        }
      };
      edge(0, a);
      std::fill(c + a, c + b, 1.0f);
      edge(b, n);
      fn(y, region.x, n, c);
    }
  };
  FillRows(s, ps, rows);
}

float RoundedRectDistance(float px, float py, const RectF& r, float radius) {
  Vec2 c = r.center();
  float hx = r.width * 0.5f, hy = r.height * 0.5f;
  radius = std::clamp(radius, 0.0f, std::min(hx, hy));
  float qx = std::fabs(px - c.x) - (hx - radius), qy = std::fabs(py - c.y) - (hy - radius);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

}  // namespace

namespace detail {
bool SpanPathAvailable(SpanPath path) { return path != SpanPath::Wide || WideAvailable(); }
void SetSpanPath(SpanPath path) {
  if (SpanPathAvailable(path)) g_spanPath.store(static_cast<int>(path), std::memory_order_relaxed);
}
SpanPath spanPath() {
  const int p = g_spanPath.load(std::memory_order_relaxed);
  return p >= 0 ? static_cast<SpanPath>(p) : (WideAvailable() ? SpanPath::Wide : SpanPath::Vector);
}
}  // namespace detail

Surface::Surface(int width, int height) { Resize(width, height); }

Surface::Surface(const Surface& other)
    : width_(other.width_),
      height_(other.height_),
      pixels_(other.px_, other.px_ + static_cast<std::size_t>(other.width_) * other.height_),
      clip_(other.clip_),
      write_{0, 0, other.width_, other.height_} {
  px_ = pixels_.data();
}

Surface& Surface::operator=(const Surface& other) {
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  pixels_.assign(other.px_, other.px_ + static_cast<std::size_t>(other.width_) * other.height_);
  px_ = pixels_.data();
  clip_ = other.clip_;
  write_ = {0, 0, width_, height_};
  recording_ = nullptr;
  return *this;
}

Surface::Surface(Surface&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      pixels_(std::move(other.pixels_)),
      clip_(other.clip_),
      write_(other.write_),
      recording_(other.recording_) {
  // A moved band view still shows its surface's pixels; an owner's buffer moved along.
  px_ = pixels_.empty() ? other.px_ : pixels_.data();
  other.px_ = nullptr;
  other.width_ = other.height_ = 0;
  other.clip_ = other.write_ = {};
}

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  pixels_ = std::move(other.pixels_);
  px_ = pixels_.empty() ? other.px_ : pixels_.data();
  clip_ = other.clip_;
  write_ = other.write_;
  recording_ = other.recording_;
  other.px_ = nullptr;
  other.width_ = other.height_ = 0;
  other.clip_ = other.write_ = {};
  return *this;
}

Surface Surface::TileView(const RectI& rect) {
  Surface v;
  v.width_ = width_;
  v.height_ = height_;
  v.px_ = px_;
  v.clip_ = {0, 0, width_, height_};
  v.write_ = RectI::Intersection(rect, {0, 0, width_, height_});
  return v;
}

void Surface::Resize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0u);
  px_ = pixels_.data();
  write_ = {0, 0, width_, height_};
  ResetClipRect();
}

std::uint32_t Surface::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return px_[static_cast<std::size_t>(y) * width_ + x];
}

Color Surface::GetPixel(int x, int y) const {
  std::uint32_t p = PixelAt(x, y);
  float a = static_cast<float>(p >> 24) / 255.0f;
  if (a <= 0) return {0, 0, 0, 0};
  auto ch = [&](int shift) { return std::min(1.0f, static_cast<float>((p >> shift) & 0xff) / 255.0f / a); };
  return {ch(0), ch(8), ch(16), a};
}

void Surface::Clear(Color color) {
  if (recording_) {
    recording_->RecordClear(*this, color);
    return;
  }
  float a = Clamp01(color.a);
  std::uint32_t v = PackPremultiplied(Clamp01(color.r) * a, Clamp01(color.g) * a, Clamp01(color.b) * a, a);
  if (write_.x == 0 && write_.width == width_) {
    std::fill(px_ + static_cast<std::size_t>(write_.y) * width_, px_ + static_cast<std::size_t>(write_.yMax()) * width_,
              v);
    return;
  }
  for (int y = write_.y; y < write_.yMax(); ++y) {
    std::uint32_t* row = px_ + static_cast<std::size_t>(y) * width_;
    std::fill(row + write_.x, row + write_.xMax(), v);
  }
}

void Surface::SetClipRect(const RectI& clip) { clip_ = RectI::Intersection(clip, {0, 0, width_, height_}); }
void Surface::ResetClipRect() { clip_ = {0, 0, width_, height_}; }

void Surface::FillPolygon(std::span<const Vec2> outline, const Paint& paint) {
  if (outline.size() < 3) return;
  if (recording_) {
    recording_->RecordPolygon(*this, outline, paint);
    return;
  }
  RectI region = RegionOf(outline.data(), outline.size(), clip_, WrittenRows(*this));
  if (region.IsEmpty()) return;
  auto& r = Raster();
  r.Begin(region, write_.x, write_.xMax());
  r.AddPolygon(outline.data(), outline.size());
  FillResolved(*this, PaintSampler(paint));
}

void Surface::FillContours(const std::vector<std::vector<Vec2>>& contours, const Paint& paint) {
  if (recording_) {
    recording_->RecordContours(*this, contours, paint);
    return;
  }
  std::vector<Vec2> all;
  for (auto& c : contours) all.insert(all.end(), c.begin(), c.end());
  RectI region = RegionOf(all.data(), all.size(), clip_, WrittenRows(*this));
  if (region.IsEmpty()) return;
  auto& r = Raster();
  r.Begin(region, write_.x, write_.xMax());
  for (auto& c : contours) r.AddPolygon(c.data(), c.size());
  FillResolved(*this, PaintSampler(paint));
}

namespace {

// Coverage rows of a shape: rows(fn) calls fn(y, x0, count, coverage) for each row, from the
// raster (one shape) or the piece mask (pieces joined by maximum). The source is chosen once per
// primitive; fn is a template parameter, so the span code inlines into the row loop.
struct CoverageRows {
  detail::CoverageRaster* raster = nullptr;
  const CoverageMask* mask = nullptr;
  template <class F>
  void operator()(F&& fn) const {
    if (mask) mask->ForEachRow(fn);
    else raster->Resolve(fn);
  }
};

// Stage 3. The coverage of the triangles over region, into the raster or the piece mask.
// pieceStarts empty: the triangles are one shape (summed coverage, shared edges cancel). Else
// each piece (triangles from pieceStarts[i] * 3 of the index list on) is rasterised on its own
// and the pieces are joined by maximum coverage.
// With an outline built beforehand (BuildTriangleOutline) its edges and bounds are taken as
// they are: the raster gets the very lines in the very order.
CoverageRows RasterizeTriangleCoverage(std::span<const Vec2> positions, std::span<const int> indices,
                                       std::span<const int> pieceStarts, const RectI& region,
                                       const detail::TriangleOutline* outline, int writeFrom, int writeTo) {
  const std::size_t nv = positions.size(), nt = indices.size() / 3;
  auto valid = [&](std::size_t t) { return detail::TriangleIsValid(indices, t, nv); };
  auto& r = Raster();
  // Pieces joined by maximum: each piece's coverage comes from its own raster over its own box,
  // so the mask needs only the written columns, and a piece whose box misses them adds nothing
  // there and is not rasterised.
  const RectI maskRegion = RectI::Intersection(region, {writeFrom, region.y, writeTo - writeFrom, region.height});
  if (outline) {
    // A view within one band of rows takes the first piece's edges that reach that band.
    constexpr int k = detail::TriangleOutline::kBinRows;
    const int band = region.y >= 0 ? region.y / k : -1 - (-region.y - 1) / k;
    const bool oneBand = !outline->binStarts.empty() && region.height > 0 && (region.yMax() - 1 - band * k) < k &&
                         band >= outline->binFirst &&
                         band - outline->binFirst + 1 < static_cast<int>(outline->binStarts.size());
    auto addPiece = [&](std::size_t p) {
      if (p == 0 && oneBand) {
        const std::size_t q = static_cast<std::size_t>(band - outline->binFirst);
        for (int i = outline->binStarts[q]; i < outline->binStarts[q + 1]; ++i) {
          const auto& edge = outline->edges[static_cast<std::size_t>(outline->binEdges[static_cast<std::size_t>(i)])];
          r.AddLine(edge.first, edge.second);
        }
        return;
      }
      for (int e = outline->pieceEdges[p]; e < outline->pieceEdges[p + 1]; ++e)
        r.AddLine(outline->edges[static_cast<std::size_t>(e)].first,
                  outline->edges[static_cast<std::size_t>(e)].second);
    };
    if (!outline->pieces) {
      r.Begin(region, writeFrom, writeTo);
      addPiece(0);
      return {&r, nullptr};
    }
    CoverageMask& mask = Mask();
    mask.Begin(maskRegion);
    if (maskRegion.IsEmpty()) return {nullptr, &mask};
    for (std::size_t p = 0; p + 1 < outline->pieceEdges.size(); ++p) {
      if (!outline->pieceValid[p]) continue;
      Vec2 pbox[2] = {outline->pieceLo[p], outline->pieceHi[p]};
      RectI pregion = RegionOf(pbox, 2, region, region);
      if (pregion.IsEmpty() || pregion.x >= writeTo || pregion.xMax() <= writeFrom) continue;
      r.Begin(pregion, writeFrom, writeTo);
      addPiece(p);
      r.Resolve([&](int y, int xs, int count, const float* cov) { mask.Merge(y, xs, count, cov); });
    }
    return {nullptr, &mask};
  }
  if (pieceStarts.empty()) {
    r.Begin(region, writeFrom, writeTo);
    AddTriangleEdges(r, positions, indices, 0, nt, valid);
    return {&r, nullptr};
  }
  CoverageMask& mask = Mask();
  mask.Begin(maskRegion);
  if (maskRegion.IsEmpty()) return {nullptr, &mask};
  for (std::size_t p = 0; p < pieceStarts.size(); ++p) {
    std::size_t t0 = static_cast<std::size_t>(std::max(0, pieceStarts[p]));
    std::size_t t1 = p + 1 < pieceStarts.size() ? static_cast<std::size_t>(std::max(0, pieceStarts[p + 1])) : nt;
    t1 = std::min(t1, nt);
    if (t1 <= t0) continue;
    Vec2 lo, hi;
    if (!detail::TriangleBounds(positions, indices.subspan(t0 * 3, (t1 - t0) * 3), lo, hi)) continue;
    Vec2 pbox[2] = {lo, hi};
    RectI pregion = RegionOf(pbox, 2, region, region);
    if (pregion.IsEmpty() || pregion.x >= writeTo || pregion.xMax() <= writeFrom) continue;
    r.Begin(pregion, writeFrom, writeTo);
    AddTriangleEdges(r, positions, indices, t0, t1, valid);
    r.Resolve([&](int y, int xs, int count, const float* cov) { mask.Merge(y, xs, count, cov); });
  }
  return {nullptr, &mask};
}

}  // namespace

namespace {

// The first piece's edges by bands of rows (TriangleOutline::binStarts).
void BinFirstPiece(detail::TriangleOutline& out) {
  out.binStarts.clear();
  out.binEdges.clear();
  out.binFirst = 0;
  if (out.pieceEdges.size() < 2) return;
  const int e0 = out.pieceEdges[0], e1 = out.pieceEdges[1];
  if (e1 - e0 < 64) return;
  constexpr int k = detail::TriangleOutline::kBinRows;
  // Rows an edge reaches: floor(top) .. ceil(bottom) - 1, as the raster walks them.
  auto bands = [&](int e, int& b0, int& b1) {
    const auto& [a, b] = out.edges[static_cast<std::size_t>(e)];
    const float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (!(top < bottom) || !std::isfinite(top) || !std::isfinite(bottom) || top < -1e7f || bottom > 1e7f) return false;
    b0 = static_cast<int>(std::floor(std::floor(top) / k));
    b1 = static_cast<int>(std::floor((std::ceil(bottom) - 1) / k));
    return b1 >= b0;
  };
  int lo = INT_MAX, hi = INT_MIN;
  for (int e = e0; e < e1; ++e) {
    int b0, b1;
    // An edge the raster would not take (flat, not finite, far out) keeps the piece unbinned.
    const auto& [a, b] = out.edges[static_cast<std::size_t>(e)];
    if (a.y == b.y) continue;
    if (!bands(e, b0, b1)) return;
    lo = std::min(lo, b0), hi = std::max(hi, b1);
  }
  if (lo > hi || hi - lo > 4096) return;
  out.binFirst = lo;
  out.binStarts.assign(static_cast<std::size_t>(hi - lo + 2), 0);
  for (int e = e0; e < e1; ++e) {
    int b0, b1;
    const auto& [a, b] = out.edges[static_cast<std::size_t>(e)];
    if (a.y == b.y || !bands(e, b0, b1)) continue;
    for (int q = b0; q <= b1; ++q) ++out.binStarts[static_cast<std::size_t>(q - lo + 1)];
  }
  for (std::size_t q = 1; q < out.binStarts.size(); ++q) out.binStarts[q] += out.binStarts[q - 1];
  out.binEdges.resize(static_cast<std::size_t>(out.binStarts.back()));
  std::vector<int> at(out.binStarts.begin(), out.binStarts.end() - 1);
  for (int e = e0; e < e1; ++e) {
    int b0, b1;
    const auto& [a, b] = out.edges[static_cast<std::size_t>(e)];
    if (a.y == b.y || !bands(e, b0, b1)) continue;
    for (int q = b0; q <= b1; ++q) out.binEdges[static_cast<std::size_t>(at[static_cast<std::size_t>(q - lo)]++)] = e;
  }
}

}  // namespace

void detail::BuildTriangleOutline(std::span<const Vec2> positions, std::span<const int> indices,
                                  std::span<const int> pieceStarts, TriangleOutline& out) {
  const std::size_t nv = positions.size(), nt = indices.size() / 3;
  auto valid = [&](std::size_t t) { return TriangleIsValid(indices, t, nv); };
  out = {};
  out.valid = TriangleBounds(positions, indices, out.lo, out.hi);
  out.pieces = !pieceStarts.empty();
  const std::size_t pieces = out.pieces ? pieceStarts.size() : 1;
  for (std::size_t p = 0; p < pieces; ++p) {
    out.pieceEdges.push_back(static_cast<int>(out.edges.size()));
    std::size_t t0 = 0, t1 = nt;
    if (out.pieces) {
      t0 = static_cast<std::size_t>(std::max(0, pieceStarts[p]));
      t1 = p + 1 < pieceStarts.size() ? static_cast<std::size_t>(std::max(0, pieceStarts[p + 1])) : nt;
      t1 = std::min(t1, nt);
    }
    Vec2 lo, hi;
    const bool ok = !out.pieces ||
                    (t1 > t0 && TriangleBounds(positions, indices.subspan(t0 * 3, (t1 - t0) * 3), lo, hi));
    out.pieceValid.push_back(ok);
    out.pieceLo.push_back(lo);
    out.pieceHi.push_back(hi);
    if (ok) CollectTriangleEdges(positions, indices, t0, t1, valid, out.edges);
  }
  out.pieceEdges.push_back(static_cast<int>(out.edges.size()));
  BinFirstPiece(out);
}

bool detail::ExtendStroke(const StrokeGeometry& before, const TriangleOutline& beforeOutline, const Vec2* points,
                          std::size_t count, const StrokeStyle& style, StrokeGeometry& out, TriangleOutline& outline) {
  out = before;
  outline = beforeOutline;
  return ExtendStrokeInPlace(points, count, style, out, outline);
}

bool detail::ExtendStrokeInPlace(const Vec2* points, std::size_t count, const StrokeStyle& style, StrokeGeometry& g,
                                 TriangleOutline& outline) {
  if (!g.extendable || !outline.valid || !outline.pieces) return false;
  if (style.closed || (style.dashLength > 0 && style.gapLength > 0) || !style.roundJoins) return false;
  if (style.startWidth != style.endWidth || style.startWidth != g.width || style.startColor != style.endColor ||
      style.startColor != g.color || style.roundCaps != g.roundCaps)
    return false;
  // The points as BuildStroke keeps them; the first must be the stroke's before.
  thread_local std::vector<Vec2> q;
  q.clear();
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) continue;
    if (!q.empty() && (points[i] - q.back()).SqrLength() < 1e-8f) continue;
    q.push_back(points[i]);
  }
  const std::size_t m = g.points.size(), k = q.size();
  if (m < 2 || k <= m || std::memcmp(q.data(), g.points.data(), m * sizeof(Vec2)) != 0) return false;
  // The new end on its own, from the last old side on: that side and the first cap are dropped,
  // the rest (the new sides, the joins from the old last point on, the last cap) taken. Each
  // side and disc depends on its own points alone (one width, one colour), so they are the very
  // vertices the whole stroke gets.
  thread_local StrokeGeometry tail;
  BuildStroke(q.data() + (m - 2), k - m + 2, style, tail);
  const int caps = style.roundCaps ? 2 : 0;
  const std::size_t nd = static_cast<std::size_t>(ArcSegments(0.5f * style.startWidth, 2 * kPi, 0.05f, 8));
  // A stroke of j points: 4 vertices and 2 triangles a side, then its discs, nd + 1 vertices
  // and nd triangles each (joins, then caps).
  auto laidOut = [&](const StrokeGeometry& s, std::size_t j) {
    const std::size_t discs = j - 2 + caps;
    if (s.positions.size() != 4 * (j - 1) + discs * (nd + 1) || !s.colors.empty() ||
        s.indices.size() != 3 * (2 * (j - 1) + discs * nd) || s.pieceStarts.size() != 1 + discs)
      return false;
    return s.pieceStarts[0] == 0 && (discs == 0 || s.pieceStarts[1] == static_cast<int>(2 * (j - 1)));
  };
  if (!laidOut(g, m) || !laidOut(tail, k - m + 2)) return false;
  if (outline.pieceEdges.size() != g.pieceStarts.size() + 1 || outline.pieceValid.empty() || !outline.pieceValid[0])
    return false;

  // The geometry becomes: the old sides, the new sides, the old joins, the new joins, then the
  // first cap and the new last cap (the old last cap goes). What stays keeps its place but for
  // the joins and the first cap, which move past the new sides, their indexes with them.
  const std::size_t j = k - m + 2;  // the tail's points
  const std::size_t oldSides = 4 * (m - 1), tailSides = 4 * (j - 1), newSides = tailSides - 4;
  const std::size_t oldJoinsEnd = oldSides + (m - 2) * (nd + 1);  // vertices
  const std::size_t oldJoinTrisEnd = 2 * (m - 1) + (m - 2) * nd;  // triangles
  thread_local std::vector<Vec2> capPositions;
  thread_local std::vector<int> capIndices;  // from the first cap's first vertex
  capPositions.clear();
  capIndices.clear();
  if (caps) {
    capPositions.assign(g.positions.begin() + static_cast<std::ptrdiff_t>(oldJoinsEnd),
                        g.positions.begin() + static_cast<std::ptrdiff_t>(oldJoinsEnd + nd + 1));
    for (std::size_t i = oldJoinTrisEnd * 3; i < (oldJoinTrisEnd + nd) * 3; ++i)
      capIndices.push_back(g.indices[i] - static_cast<int>(oldJoinsEnd));
  }
  g.positions.resize(oldJoinsEnd);
  g.indices.resize(oldJoinTrisEnd * 3);
  g.positions.insert(g.positions.begin() + static_cast<std::ptrdiff_t>(oldSides), tail.positions.begin() + 4,
                     tail.positions.begin() + static_cast<std::ptrdiff_t>(tailSides));
  const int moved = static_cast<int>(newSides);
  for (std::size_t i = 2 * (m - 1) * 3; i < g.indices.size(); ++i) g.indices[i] += moved;
  {
    // The new sides' triangles, from the tail's second side on.
    const int shift = static_cast<int>(oldSides) - 4;
    const std::size_t at = 2 * (m - 1) * 3, n = (2 * (j - 1) - 2) * 3;
    g.indices.insert(g.indices.begin() + static_cast<std::ptrdiff_t>(at), n, 0);
    for (std::size_t i = 0; i < n; ++i) g.indices[at + i] = tail.indices[6 + i] + shift;
  }
  // Vertices [from, to) of the tail, and its triangles [t0, t1) (which use only those), appended.
  auto append = [&](std::size_t from, std::size_t to, std::size_t t0, std::size_t t1) {
    const int shift = static_cast<int>(g.positions.size()) - static_cast<int>(from);
    g.positions.insert(g.positions.end(), tail.positions.begin() + static_cast<std::ptrdiff_t>(from),
                       tail.positions.begin() + static_cast<std::ptrdiff_t>(to));
    for (std::size_t i = t0 * 3; i < t1 * 3; ++i) g.indices.push_back(tail.indices[i] + shift);
  };
  append(tailSides, tailSides + (j - 2) * (nd + 1), tailSides / 2, tailSides / 2 + (j - 2) * nd);  // new joins
  if (caps) {
    const int base = static_cast<int>(g.positions.size());
    g.positions.insert(g.positions.end(), capPositions.begin(), capPositions.end());
    for (int i : capIndices) g.indices.push_back(i + base);
    const std::size_t v = tailSides + (j - 1) * (nd + 1), t = tailSides / 2 + (j - 1) * nd;
    append(v, v + nd + 1, t, t + nd);  // the last cap
  }
  const std::size_t sideTris = 2 * (k - 1), discs = k - 2 + caps;
  g.pieceStarts.clear();
  g.pieceStarts.push_back(0);
  for (std::size_t d = 0; d < discs; ++d) g.pieceStarts.push_back(static_cast<int>(sideTris + d * nd));
  g.points.assign(q.begin(), q.end());
  g.colors.clear();
  g.uniformColor = true;

  // The outline: the sides' edges of before, then the new sides' (their vertices come after
  // every old side's, so they sort after them, and no edge is shared across sides); each disc's
  // edges as before or as they come out alone. Pieces that stay keep their edges where they lie
  // but for the joins', which move past the new sides' edges.
  const std::size_t nv = g.positions.size();
  auto valid = [&](std::size_t t) { return TriangleIsValid(g.indices, t, nv); };
  TriangleOutline& o = outline;
  thread_local std::vector<std::pair<Vec2, Vec2>> capEdges, sideEdges;
  capEdges.clear();
  sideEdges.clear();
  char capValid = 0;
  Vec2 capLo, capHi;
  const std::size_t firstCap = m - 1;  // the first cap's piece before
  if (caps) {
    capEdges.assign(o.edges.begin() + o.pieceEdges[firstCap], o.edges.begin() + o.pieceEdges[firstCap + 1]);
    capValid = o.pieceValid[firstCap];
    capLo = o.pieceLo[firstCap];
    capHi = o.pieceHi[firstCap];
  }
  const int sidesEnd = o.pieceEdges[1];
  o.edges.resize(static_cast<std::size_t>(o.pieceEdges[firstCap]));
  o.pieceEdges.resize(firstCap);
  o.pieceValid.resize(firstCap);
  o.pieceLo.resize(firstCap);
  o.pieceHi.resize(firstCap);
  {
    Vec2 lo, hi;
    if (!TriangleBounds(g.positions, std::span<const int>(g.indices).subspan(6 * (m - 1), 6 * (k - m)), lo, hi))
      return false;
    CollectTriangleEdges(g.positions, g.indices, 2 * (m - 1), 2 * (k - 1), valid, sideEdges);
    o.edges.insert(o.edges.begin() + sidesEnd, sideEdges.begin(), sideEdges.end());
    for (std::size_t p = 1; p < o.pieceEdges.size(); ++p) o.pieceEdges[p] += static_cast<int>(sideEdges.size());
    Vec2& plo = o.pieceLo[0];
    Vec2& phi = o.pieceHi[0];
    plo = {std::min(plo.x, lo.x), std::min(plo.y, lo.y)};
    phi = {std::max(phi.x, hi.x), std::max(phi.y, hi.y)};
  }
  auto newPiece = [&](std::size_t t0, std::size_t t1) {
    o.pieceEdges.push_back(static_cast<int>(o.edges.size()));
    Vec2 lo, hi;
    const bool ok = t1 > t0 &&
                    TriangleBounds(g.positions, std::span<const int>(g.indices).subspan(t0 * 3, (t1 - t0) * 3), lo, hi);
    o.pieceValid.push_back(ok);
    o.pieceLo.push_back(lo);
    o.pieceHi.push_back(hi);
    if (ok) CollectTriangleEdges(g.positions, g.indices, t0, t1, valid, o.edges);
  };
  for (std::size_t d = m - 2; d < k - 2; ++d) newPiece(sideTris + d * nd, sideTris + (d + 1) * nd);
  if (caps) {
    o.pieceEdges.push_back(static_cast<int>(o.edges.size()));
    o.edges.insert(o.edges.end(), capEdges.begin(), capEdges.end());
    o.pieceValid.push_back(capValid);
    o.pieceLo.push_back(capLo);
    o.pieceHi.push_back(capHi);
    newPiece(sideTris + (discs - 1) * nd, sideTris + discs * nd);
  }
  o.pieceEdges.push_back(static_cast<int>(o.edges.size()));
  o.valid = true;
  o.lo = o.pieceLo[0], o.hi = o.pieceHi[0];
  for (std::size_t p = 1; p < o.pieceLo.size(); ++p) {
    if (!o.pieceValid[p]) continue;
    o.lo = {std::min(o.lo.x, o.pieceLo[p].x), std::min(o.lo.y, o.pieceLo[p].y)};
    o.hi = {std::max(o.hi.x, o.pieceHi[p].x), std::max(o.hi.y, o.pieceHi[p].y)};
  }
  BinFirstPiece(o);
  return true;
}

namespace {

// Which plane a pixel takes its attributes from (stage 6 behind one call).
struct PlaneOwners {
  bool onePlane;
  const detail::OwnerMap* map;
  int operator()(int x, int y) const { return onePlane ? 0 : map->At(x, y); }
};

// Stage 7a. Vertex colours under one solid colour (gradient backgrounds, coloured strokes): each
// written pixel takes its owner plane's colour at its centre, worked out there (a plane constant
// along x, as a vertical gradient is, gives one colour for a whole run).
void FillSolidPlanes(Surface& surface, const CoverageRows& rows, const std::vector<detail::AttributePlane>& planes,
                     const PlaneOwners& ownerAt, const Color k) {
  std::uint32_t* px = surface.data();
  const int width_ = surface.width();
  const bool onePlane = ownerAt.onePlane;
  rows([&](int y, int xs, int count, const float* cov) {
    std::uint32_t* row = px + static_cast<std::size_t>(y) * width_ + xs;
    const float cy = static_cast<float>(y) + 0.5f;
    const WrittenSpan span(surface, xs, count);
    int current = -1;
    float base[4] = {0, 0, 0, 0}, step[4] = {0, 0, 0, 0};
    bool flat = false;
    float fr = 0, fg = 0, fb = 0, fa = 0;
    std::uint32_t flatSolid = 0;
    for (int i = span.lo; i < span.hi; ++i) {
      const float c = cov[i];
      const int o = ownerAt(xs + i, y);
      if (o != current) {
        const detail::AttributePlane& pl = planes[o];
        const float dy = cy - pl.origin.y;
        for (int q = 0; q < 4; ++q) {
          base[q] = pl.v0[q] + pl.gy[q] * dy;
          step[q] = pl.gx[q];
        }
        current = o;
        flat = step[0] == 0 && step[1] == 0 && step[2] == 0 && step[3] == 0;
        if (flat) {
          fa = Sat(Sat(base[3]) * k.a);
          fr = Sat(Sat(base[0]) * k.r) * fa, fg = Sat(Sat(base[1]) * k.g) * fa, fb = Sat(Sat(base[2]) * k.b) * fa;
          flatSolid = PackPremultiplied(fr, fg, fb, 1);
        }
      }
      if (flat && onePlane) {
        if (c >= 0.9995f && fa >= 0.9995f) {
          // One plane for the whole mesh: the run needs no owner look-ups either.
          const int n = FullRun(cov + i, span.hi - i);
          std::fill(row + i, row + i + n, flatSolid);
          i += n - 1;
        } else if (c > kMinCoverage) {
          Blend(row[i], fr * c, fg * c, fb * c, fa * c);
        }
        continue;
      }
      // The run of pixels this plane owns, drawn in one loop without a call or branch per pixel
      // (a plane constant along the row gives each pixel the colour the flat case above does).
      int end = i + 1;
      while (end < span.hi && ownerAt(xs + end, y) == current) ++end;
      const float g[12] = {base[0], base[1], base[2], base[3], step[0], step[1], step[2], step[3], k.r, k.g, k.b, k.a};
      Kernels().planeRun(row, cov, i, end, xs, planes[current].origin.x, g);
      i = end - 1;
    }
  });
}

// Stage 7b. Textured meshes: per run of one triangle along the row, the texture coordinates
// step linearly, so the run's texels are sampled in one pass.
void FillTexturedPlanes(Surface& surface, const CoverageRows& rows, const std::vector<detail::AttributePlane>& planes,
                        const PlaneOwners& ownerAt, const Paint& paint, bool hasColors) {
  thread_local std::vector<std::uint32_t> texelStore;
  std::vector<std::uint32_t>& texels = texelStore;
  std::uint32_t* px = surface.data();
  const int width_ = surface.width();
  const Color& t = paint.color;
  const float ta = Sat(t.a), tr = Sat(t.r) * ta, tg = Sat(t.g) * ta, tb = Sat(t.b) * ta;
  rows([&](int y, int xs, int count, const float* cov) {
    std::uint32_t* row = px + static_cast<std::size_t>(y) * width_ + xs;
    const float cy = static_cast<float>(y) + 0.5f;
    if (texels.size() < static_cast<std::size_t>(count)) texels.resize(static_cast<std::size_t>(count));
    // Texels are sampled along each whole run of one triangle; only the written part is blended.
    const WrittenSpan span(surface, xs, count);
    for (int i0 = 0; i0 < count;) {
      const int o = ownerAt(xs + i0, y);
      int i1 = i0 + 1;
      if (ownerAt.onePlane) i1 = count;
      while (i1 < count && ownerAt(xs + i1, y) == o) ++i1;
      const detail::AttributePlane& pl = planes[o];
      const float dx = static_cast<float>(xs + i0) + 0.5f - pl.origin.x, dy = cy - pl.origin.y;
      float f[6];
      for (int q = 0; q < 6; ++q) f[q] = pl.v0[q] + pl.gx[q] * dx + pl.gy[q] * dy;
      const int from = std::max(i0, span.lo), to = std::min(i1, span.hi);
      if (to > from)
        paint.texture->SampleSpanPacked(f[4], f[5], pl.gx[4], pl.gx[5], to - i0, pl.lod, paint.wrap, texels.data(),
                                        from - i0);
      if (!hasColors) {
        if (from < to) BlendTexels(row + from, texels.data() + (from - i0), cov + from, to - from, tr, tg, tb, ta);
        i0 = i1;
        continue;
      }
      for (int i = from; i < to; ++i) {
        const float c = cov[i];
        const float n = static_cast<float>(i - i0);
        const float va = Sat(f[3] + pl.gx[3] * n);
        const float vr = Sat(f[0] + pl.gx[0] * n) * va, vg = Sat(f[1] + pl.gx[1] * n) * va;
        const float vb = Sat(f[2] + pl.gx[2] * n) * va;
        const std::uint32_t p = texels[static_cast<std::size_t>(i - i0)];
        if (c <= kMinCoverage || !p) continue;
        constexpr float k = 1.0f / 255.0f;
        Blend(row[i], static_cast<float>(p & 0xff) * k * tr * vr * c,
              static_cast<float>((p >> 8) & 0xff) * k * tg * vg * c,
              static_cast<float>((p >> 16) & 0xff) * k * tb * vb * c, static_cast<float>(p >> 24) * k * ta * va * c);
      }
      i0 = i1;
    }
  });
}

// Stage 7c. Vertex colours under a gradient, or under a texture mapped from pixel coordinates
// (no uvs): the paint at each pixel centre times the owner plane's colour.
void FillPlanesPerPixel(Surface& surface, const CoverageRows& rows, const std::vector<detail::AttributePlane>& planes,
                        const PlaneOwners& ownerAt, const PaintSampler& ps) {
  std::uint32_t* px = surface.data();
  const int width_ = surface.width();
  const bool gradient = ps.paint().kind == Paint::Kind::LinearGradient;
  rows([&](int y, int xs, int count, const float* cov) {
    std::uint32_t* row = px + static_cast<std::size_t>(y) * width_ + xs;
    float cy = static_cast<float>(y) + 0.5f;
    const WrittenSpan span(surface, xs, count);
    for (int i = span.lo; i < span.hi; ++i) {
      float c = cov[i];
      if (c <= kMinCoverage) continue;
      float cx = static_cast<float>(xs + i) + 0.5f;
      const detail::AttributePlane& pl = planes[ownerAt(xs + i, y)];
      float dx = cx - pl.origin.x, dy = cy - pl.origin.y;
      float f[4];
      for (int k = 0; k < 4; ++k) f[k] = pl.v0[k] + pl.gx[k] * dx + pl.gy[k] * dy;
      Color vc{Clamp01(f[0]), Clamp01(f[1]), Clamp01(f[2]), Clamp01(f[3])};
      float col[4];
      if (gradient) {
        PaintSampler::Premultiply(ps.BaseAt(cx, cy) * vc, col);
      } else {
        ps.At(cx, cy, col);
        col[0] *= vc.r * vc.a, col[1] *= vc.g * vc.a, col[2] *= vc.b * vc.a, col[3] *= vc.a;
      }
      Blend(row[i], col[0] * c, col[1] * c, col[2] * c, col[3] * c);
    }
  });
}

}  // namespace

// Triangles filled as one shape, in the stages of TriangleUnion.h. Everything but the rows
// written is worked out over the whole shape as clipped, so a band view draws the band's rows
// of the very picture a whole surface gets.
static void FillTriangleUnion(Surface& surface, std::span<const Vec2> positions, std::span<const int> indices,
                              const Paint& givenPaint, std::span<const Color> colors, std::span<const Vec2> uvs,
                              std::span<const int> pieceStarts, const detail::TriangleOutline* outline = nullptr) {
  Paint paint = givenPaint;
  detail::FoldUniformColors(paint, colors, positions.size());
  const std::size_t nv = positions.size();
  const bool hasColors = colors.size() == nv && nv > 0;
  const bool hasUV = uvs.size() == nv && nv > 0 && paint.kind == Paint::Kind::Textured && paint.texture;
  Vec2 box[2];
  if (outline) {
    if (!outline->valid) return;
    box[0] = outline->lo, box[1] = outline->hi;
  } else if (!detail::TriangleBounds(positions, indices, box[0], box[1])) {
    return;
  }
  const RectI clip = surface.clipRect();
  const RectI shape = RegionOf(box, 2, clip, clip);
  const RectI region = RectI::Intersection(shape, WrittenRows(surface));
  if (region.IsEmpty()) return;
  PaintSampler ps(paint);
  const RectI& written = surface.writeRect();
  const CoverageRows rows = RasterizeTriangleCoverage(positions, indices, pieceStarts, region, outline, written.x,
                                                      written.xMax());
  if (!hasColors && !hasUV) {
    FillRows(surface, ps, rows);
    return;
  }
  thread_local std::vector<detail::AttributePlane> planeStore;
  std::vector<detail::AttributePlane>& planes = planeStore;
  const float tw = paint.texture ? static_cast<float>(paint.texture->width()) : 1.0f;
  const float th = paint.texture ? static_cast<float>(paint.texture->height()) : 1.0f;
  detail::BuildAttributePlanes(positions, indices, hasColors ? colors : std::span<const Color>{},
                               hasUV ? uvs : std::span<const Vec2>{}, tw, th, planes);
  if (planes.empty()) {
    rows([](int, int, int, const float*) {});  // leaves the raster empty for the next shape
    return;
  }
  // Attributes that are one affine function over the whole mesh (a gradient quad, a uniformly
  // mapped texture) are the same whichever triangle a pixel takes them from: no owner map.
  const bool onePlane = detail::PlanesAreOneAffine(planes, static_cast<float>(shape.width + shape.height), tw, th,
                                                   hasUV);
  thread_local detail::OwnerMap ownerStore;
  detail::OwnerMap& owners = ownerStore;
  if (!onePlane) {
    // The written columns and rows and the look-up's reach around them. Textured runs step their
    // texels from where a run of one triangle starts, which may lie outside a view's columns:
    // they need the owners of the whole width.
    const int k = detail::OwnerMap::kReach;
    const RectI& w = surface.writeRect();
    const RectI columns = hasUV ? RectI{shape.x, 0, shape.width, 0} : RectI{w.x - k, 0, w.width + 2 * k, 0};
    owners.Build(planes, RectI::Intersection(shape, {columns.x, region.y - k, columns.width, region.height + 2 * k}));
  }
  const PlaneOwners ownerAt{onePlane, &owners};
  if (!hasUV && paint.kind == Paint::Kind::Solid) FillSolidPlanes(surface, rows, planes, ownerAt, paint.color);
  else if (hasUV) FillTexturedPlanes(surface, rows, planes, ownerAt, paint, hasColors);
  else FillPlanesPerPixel(surface, rows, planes, ownerAt, ps);
}

void Surface::FillTriangles(std::span<const Vec2> positions, std::span<const int> indices, const Paint& paint,
                            std::span<const Color> colors, std::span<const Vec2> uvs) {
  if (recording_) {
    recording_->RecordTriangles(*this, positions, indices, paint, colors, uvs);
    return;
  }
  FillTriangleUnion(*this, positions, indices, paint, colors, uvs, {});
}

void Surface::FillTrianglesWithOutline(std::span<const Vec2> positions, std::span<const int> indices,
                                       const Paint& paint, std::span<const Color> colors, std::span<const Vec2> uvs,
                                       const detail::TriangleOutline& outline) {
  FillTriangleUnion(*this, positions, indices, paint, colors, uvs, {}, &outline);
}

void Surface::FillRect(const RectF& rect, const Paint& paint) {
  if (rect.IsEmpty()) return;
  Vec2 q[4] = {{rect.xMin(), rect.yMin()},
               {rect.xMax(), rect.yMin()},
               {rect.xMax(), rect.yMax()},
               {rect.xMin(), rect.yMax()}};
  FillPolygon(q, paint);
}

void Surface::FillRoundedRect(const RectF& rect, float radius, const Paint& paint, float feather) {
  if (rect.IsEmpty()) return;
  if (recording_ && !(radius <= 0 && feather <= 0)) {
    recording_->RecordRoundedRect(*this, rect, radius, paint, feather);
    return;
  }
  if (radius <= 0 && feather <= 0) {
    FillRect(rect, paint);
    return;
  }
  Vec2 box[2] = {rect.min(), rect.max()};
  RectI region = RegionOf(box, 2, clip_, write_, 1.0f + std::max(0.0f, feather));
  PaintSampler ps(paint);
  // Full coverage where the distance is at most minus half the edge's width: between the
  // straight sides, and within the corner circles shrunk by that half width.
  const Vec2 c = rect.center();
  const float hx = rect.width * 0.5f, hy = rect.height * 0.5f;
  const float r = std::clamp(radius, 0.0f, std::min(hx, hy));
  const float inner = r - 0.5f * std::max(1.0f, feather);
  auto solidRow = [&](float cy, float& lo, float& hi) {
    const float qy = std::fabs(cy - c.y) - (hy - r);
    if (qy > inner) return false;
    const float reach = qy <= 0 ? hx - (r - inner) : hx - r + std::sqrt(std::max(0.0f, inner * inner - qy * qy));
    lo = c.x - reach, hi = c.x + reach;
    return true;
  };
  FillByDistance(
      *this, region, ps, feather, [&](float x, float y) { return RoundedRectDistance(x, y, rect, radius); }, solidRow);
}

void Surface::StrokeRoundedRect(const RectF& rect, float radius, float lineWidth, const Paint& paint) {
  if (rect.IsEmpty() || lineWidth <= 0) return;
  if (recording_) {
    recording_->RecordStrokeRoundedRect(*this, rect, radius, lineWidth, paint);
    return;
  }
  Vec2 box[2] = {rect.min(), rect.max()};
  RectI region = RegionOf(box, 2, clip_, write_, 1.0f);
  RectF inner = rect.Expanded(-lineWidth);
  float innerRadius = std::max(0.0f, radius - lineWidth);
  PaintSampler ps(paint);
  // Inside the outer shape and outside the inner one.
  FillByDistance(*this, region, ps, 0, [&](float x, float y) {
    float outer = RoundedRectDistance(x, y, rect, radius);
    float in = inner.IsEmpty() ? 1e9f : -RoundedRectDistance(x, y, inner, innerRadius);
    return std::max(outer, in);
  });
}

void Surface::FillDisc(Vec2 center, float radius, const Paint& paint, float feather) {
  if (!(radius > 0)) return;
  if (recording_) {
    recording_->RecordDisc(*this, center, radius, paint, feather);
    return;
  }
  Vec2 box[2] = {center - Vec2{radius, radius}, center + Vec2{radius, radius}};
  RectI region = RegionOf(box, 2, clip_, write_, 1.0f);
  PaintSampler ps(paint);
  if (feather > 0) {
    // A soft disc fades over feather pixels inside its radius, so its size stays radius.
    float f = std::min(feather, radius * 2);
    FillByDistance(*this, region, ps, f, [&](float x, float y) {
      return Vec2::Distance({x, y}, center) - radius + 0.5f * f;
    });
    return;
  }
  FillByDistance(*this, region, ps, 0, [&](float x, float y) { return Vec2::Distance({x, y}, center) - radius; });
}

void Surface::StrokePolyline(std::span<const Vec2> points, const StrokeStyle& style) {
  if (points.empty()) return;
  if (recording_) {
    recording_->RecordPolyline(*this, points, style);
    return;
  }
  thread_local detail::StrokeGeometry g;
  detail::BuildStroke(points.data(), points.size(), style, g);
  FillStroke(g, style);
}

void Surface::FillStroke(const detail::StrokeGeometry& g, const StrokeStyle& style,
                         const detail::TriangleOutline* outline) {
  if (g.indices.empty()) return;
  if (g.uniformColor)
    FillTriangleUnion(*this, g.positions, g.indices, Paint::Solid(style.startColor), {}, {}, g.pieceStarts, outline);
  else
    FillTriangleUnion(*this, g.positions, g.indices, Paint::Solid({1, 1, 1, 1}), g.colors, {}, g.pieceStarts, outline);
}

void Surface::DrawImage(const Texture& texture, const RectF& source, const RectF& dest, Color tint) {
  if (source.IsEmpty() || dest.IsEmpty()) return;
  float sx = dest.width / source.width, sy = dest.height / source.height;
  Affine2 m{sx, 0, 0, sy, dest.x - source.x * sx, dest.y - source.y * sy};
  DrawImage(texture, source, m, tint);
}

void Surface::DrawImage(const Texture& texture, const RectF& source, const Affine2& pixelFromSource, Color tint) {
  if (source.IsEmpty() || std::fabs(pixelFromSource.Determinant()) < 1e-12f) return;
  if (recording_) {
    recording_->RecordImage(*this, texture, source, pixelFromSource, tint);
    return;
  }
  Vec2 q[4] = {pixelFromSource.Apply({source.xMin(), source.yMin()}),
               pixelFromSource.Apply({source.xMax(), source.yMin()}),
               pixelFromSource.Apply({source.xMax(), source.yMax()}),
               pixelFromSource.Apply({source.xMin(), source.yMax()})};
  Affine2 uvFromTexel = Affine2::Scale(1.0f / static_cast<float>(texture.width()),
                                       1.0f / static_cast<float>(texture.height()));
  Paint p = Paint::Textured(texture, uvFromTexel * pixelFromSource.Inverse(), tint, texture.wrapMode);
  FillPolygon(q, p);
}

void Surface::DrawAlphaMask(const std::uint8_t* mask, int maskWidth, int maskHeight, int pitch, int x, int y,
                            Color color) {
  if (!mask) return;
  if (recording_) {
    recording_->RecordAlphaMask(*this, mask, maskWidth, maskHeight, pitch, x, y, color);
    return;
  }
  RectI r = RectI::Intersection(RectI::Intersection({x, y, maskWidth, maskHeight}, clip_), write_);
  float k[4];
  PaintSampler::Premultiply(color, k);
  for (int j = r.y; j < r.yMax(); ++j) {
    const std::uint8_t* m = mask + static_cast<std::size_t>(j - y) * pitch;
    std::uint32_t* row = px_ + static_cast<std::size_t>(j) * width_;
    if (r.width > 0) Kernels().blendMask(row + r.x, m + (r.x - x), r.width, k);
  }
}

void Surface::Composite(const Surface& source, int x, int y, float opacity) {
  opacity = Clamp01(opacity);
  if (opacity <= 0) return;
  if (recording_) {
    recording_->RecordComposite(*this, source, x, y, opacity);
    return;
  }
  RectI r = RectI::Intersection(RectI::Intersection({x, y, source.width(), source.height()}, clip_), write_);
  const float s = opacity / 255.0f;
  for (int j = r.y; j < r.yMax(); ++j) {
    const std::uint32_t* src = source.data() + static_cast<std::size_t>(j - y) * source.width();
    std::uint32_t* row = px_ + static_cast<std::size_t>(j) * width_;
    for (int i = r.x; i < r.xMax(); ++i) {
      std::uint32_t p = src[i - x];
      if (!(p >> 24)) continue;
      Blend(row[i], static_cast<float>(p & 0xff) * s, static_cast<float>((p >> 8) & 0xff) * s,
            static_cast<float>((p >> 16) & 0xff) * s, static_cast<float>(p >> 24) * s);
    }
  }
}

std::vector<std::uint8_t> Surface::ToStraightRGBA() const {
  const std::size_t n = static_cast<std::size_t>(width_) * height_;
  std::vector<std::uint8_t> out(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t p = px_[i];
    std::uint32_t a = p >> 24;
    std::uint8_t* o = &out[i * 4];
    if (a == 255 || a == 0) {
      o[0] = p & 0xff, o[1] = (p >> 8) & 0xff, o[2] = (p >> 16) & 0xff, o[3] = static_cast<std::uint8_t>(a);
      continue;
    }
    auto un = [&](std::uint32_t c) {
      return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
    };
    o[0] = un(p & 0xff), o[1] = un((p >> 8) & 0xff), o[2] = un((p >> 16) & 0xff), o[3] = static_cast<std::uint8_t>(a);
  }
  return out;
}

bool Surface::WritePNG(const std::string& file) const {
  if (width_ <= 0 || height_ <= 0) {
    Debug::LogError("[Render] cannot write '" + file + "': the surface is empty");
    return false;
  }
  std::vector<std::uint8_t> rgba = ToStraightRGBA();
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, width_, height_, 4, rgba.data(), width_ * 4)) {
    Debug::LogError("[Render] cannot write '" + file + "': the PNG could not be encoded");
    return false;
  }
  // Whole or not at all: a full disk never leaves a cut-off picture under the name.
  std::string why;
  const bool ok = WriteFileWhole(file, png, why);
  if (!ok) Debug::LogError("[Render] cannot write '" + file + "': " + why);
  return ok;
}

}  // namespace pel
