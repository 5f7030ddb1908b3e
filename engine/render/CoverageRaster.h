#pragma once
// Inside the rasterizer: exact-area coverage of closed outlines over a pixel region, by signed
// area accumulation per cell and a running sum along each row. Outlines (closed loops of
// segments) are added in any order; the coverage of a pixel is |sum of signed areas|, clamped
// to 1, so loops wound the same way add up (a union) and loops wound against each other
// cancel (holes). Not part of the public API.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace pel::detail {

class CoverageRaster {
 public:
  // Starts a shape over region (surface pixels); region must not be empty. Resolve hands out
  // coverage only for the columns [windowFrom, windowTo) (surface x; all of them by default):
  // the running sum still takes in every cell of the row, so those columns get the very values
  // a whole row gives, but the columns outside are neither written nor handed out, and a row
  // with nothing in them is not handed out at all.
  void Begin(const RectI& region, int windowFrom = INT_MIN, int windowTo = INT_MAX);
  const RectI& region() const { return region_; }
  // One directed segment of a closed outline, in surface pixels.
  void AddLine(Vec2 p0, Vec2 p1);
  // A triangle, wound so that it always adds coverage.
  void AddTriangle(Vec2 a, Vec2 b, Vec2 c);
  void AddPolygon(const Vec2* points, std::size_t count);

  // Calls fn(y, x0, count, coverage) for each row with coverage in the window, coverage[i] for
  // pixel x0 + i in 0..1 (surface coordinates), set for the pixels in the window only. Leaves
  // the raster empty.
  template <class F>
  void Resolve(F&& fn) {
    const int stride = region_.width + 2;
    for (int row = 0; row < region_.height; ++row) {
      int lo = rowMin_[row], hi = rowMax_[row];
      if (hi < lo) continue;
      if (hi > region_.width - 1) hi = region_.width - 1;
      float* cells = &cells_[static_cast<std::size_t>(row) * stride];
      std::uint64_t* touched = &touched_[static_cast<std::size_t>(row) * wordsPerRow_];
      float acc = 0;
      int count = hi - lo + 1;
      if (count <= 0) {
        for (int x = lo; x <= rowMax_[row] && x < stride; ++x) cells[x] = 0;
        std::fill_n(touched, wordsPerRow_, 0);
        continue;
      }
      // Cells whose coverage is wanted: [a, b).
      const int a = std::max(lo, windowFrom_), b = std::min(hi + 1, windowTo_);
      if (b > a && static_cast<int>(rowCoverage_.size()) < count) rowCoverage_.resize(count);
      float* cov = rowCoverage_.data() - lo;  // indexed by cell
      const int sumTo = b > a ? b : lo;       // the running sum is needed up to the window's end
      int x = lo;
      while (x < sumTo) {
        // Inside a shape and between shapes most cells are untouched: a run of untouched
        // blocks keeps the running sum, so it gets one coverage, is not read and needs no
        // clearing.
        if ((x & 7) == 0) {
          const int end = std::min(UntouchedFrom(touched, x >> 3) * 8, sumTo);
          if (end > x) {
            const int f = std::max(x, a), t = std::min(end, b);
            if (t > f) std::fill(cov + f, cov + t, Saturate(acc));
            x = end;
            continue;
          }
        }
        acc += cells[x];
        cells[x] = 0;
        if (x >= a) cov[x] = Saturate(acc);
        ++x;
      }
      // Past the window only the touched cells need clearing.
      while (x <= hi) {
        if ((x & 7) == 0) {
          const int end = std::min(UntouchedFrom(touched, x >> 3) * 8, hi + 1);
          if (end > x) {
            x = end;
            continue;
          }
        }
        cells[x] = 0;
        ++x;
      }
      for (x = hi + 1; x <= rowMax_[row] && x < stride; ++x) cells[x] = 0;
      std::fill_n(touched, wordsPerRow_, 0);
      if (b <= a) continue;
      fn(region_.y + row, region_.x + lo, count, rowCoverage_.data());
    }
  }

 private:
  static float Saturate(float acc) {
    const float c = acc < 0 ? -acc : acc;
    return c > 1 ? 1 : c;
  }
  // The first block at or after block that a segment touched (its cells may be non-zero);
  // the row's block count when there is none.
  int UntouchedFrom(const std::uint64_t* touched, int block) const {
    int w = block >> 6;
    std::uint64_t bits = touched[w] & (~0ull << (block & 63));
    while (!bits) {
      if (++w >= wordsPerRow_) return blocksPerRow_;
      bits = touched[w];
    }
    return std::min(blocksPerRow_, w * 64 + __builtin_ctzll(bits));
  }
  void Touch(int row, int fromCell, int toCell) {
    std::uint64_t* t = &touched_[static_cast<std::size_t>(row) * wordsPerRow_];
    for (int b = fromCell >> 3; b <= (toCell >> 3); ++b) t[b >> 6] |= 1ull << (b & 63);
  }
  void LineLocal(float x0, float y0, float x1, float y1);
  RectI region_;
  std::vector<float> cells_;
  std::vector<int> rowMin_, rowMax_;
  // Per row one bit per eight cells that a segment wrote to; every other cell holds +0.
  std::vector<std::uint64_t> touched_;
  int blocksPerRow_ = 0, wordsPerRow_ = 0;
  int windowFrom_ = 0, windowTo_ = 0;  // cells, relative to the region
  std::vector<float> rowCoverage_;
};

}  // namespace pel::detail
