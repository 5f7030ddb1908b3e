#pragma once
// Inside the rasterizer: exact-area coverage of closed outlines over a pixel region, by signed
// area accumulation per cell and a running sum along each row. Outlines (closed loops of
// segments) are added in any order; the coverage of a pixel is |sum of signed areas|, clamped
// to 1, so loops wound the same way add up (a union) and loops wound against each other
// cancel (holes). Not part of the public API.
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace pel::detail {

class CoverageRaster {
 public:
  // Starts a shape over region (surface pixels); region must not be empty.
  void Begin(const RectI& region);
  const RectI& region() const { return region_; }
  // One directed segment of a closed outline, in surface pixels.
  void AddLine(Vec2 p0, Vec2 p1);
  // A triangle, wound so that it always adds coverage.
  void AddTriangle(Vec2 a, Vec2 b, Vec2 c);
  void AddPolygon(const Vec2* points, std::size_t count);

  // Calls fn(y, x0, count, coverage) for each row with coverage, coverage[i] for pixel x0 + i
  // in 0..1 (surface coordinates). Leaves the raster empty.
  template <class F>
  void Resolve(F&& fn) {
    const int stride = region_.width + 2;
    for (int row = 0; row < region_.height; ++row) {
      int lo = rowMin_[row], hi = rowMax_[row];
      if (hi < lo) continue;
      if (hi > region_.width - 1) hi = region_.width - 1;
      float* cells = &cells_[static_cast<std::size_t>(row) * stride];
      float acc = 0;
      int count = hi - lo + 1;
      if (count <= 0) {
        for (int x = lo; x <= rowMax_[row] && x < stride; ++x) cells[x] = 0;
        continue;
      }
      if (static_cast<int>(rowCoverage_.size()) < count) rowCoverage_.resize(count);
      float* cov = rowCoverage_.data();
      const float* src = cells + lo;
      for (int i = 0; i < count;) {
        // Inside a shape and between shapes most cells are untouched: a block of them keeps
        // the running sum, so it gets one coverage and needs no clearing.
        if (i + 8 <= count && BlockIsZero(src + i)) {
          const float c = Saturate(acc);
          for (int k = 0; k < 8; ++k) cov[i + k] = c;
          i += 8;
          continue;
        }
        acc += cells[lo + i];
        cells[lo + i] = 0;
        cov[i] = Saturate(acc);
        ++i;
      }
      for (int x = hi + 1; x <= rowMax_[row] && x < stride; ++x) cells[x] = 0;
      fn(region_.y + row, region_.x + lo, count, rowCoverage_.data());
    }
  }

 private:
  static float Saturate(float acc) {
    const float c = acc < 0 ? -acc : acc;
    return c > 1 ? 1 : c;
  }
  // All eight cells hold +0 (a bit test).
  static bool BlockIsZero(const float* p) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(a, b), _mm_setzero_si128())) == 0xffff;
#else
    std::uint32_t bits[8];
    std::memcpy(bits, p, sizeof bits);
    std::uint32_t any = 0;
    for (std::uint32_t b : bits) any |= b;
    return any == 0;
#endif
  }
  void LineLocal(float x0, float y0, float x1, float y1);
  RectI region_;
  std::vector<float> cells_;
  std::vector<int> rowMin_, rowMax_;
  std::vector<float> rowCoverage_;
};

}  // namespace pel::detail
