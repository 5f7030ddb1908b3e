#pragma once
// Inside the rasterizer: exact-area coverage of closed outlines over a pixel region, by signed
// area accumulation per cell and a running sum along each row. Outlines (closed loops of
// segments) are added in any order; the coverage of a pixel is |sum of signed areas|, clamped
// to 1, so loops wound the same way add up (a union) and loops wound against each other
// cancel (holes). Not part of the public API.
#include <cstdint>
#include <vector>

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
      for (int i = 0; i < count; ++i) {
        acc += cells[lo + i];
        cells[lo + i] = 0;
        float c = acc < 0 ? -acc : acc;
        rowCoverage_[i] = c > 1 ? 1 : c;
      }
      for (int x = hi + 1; x <= rowMax_[row] && x < stride; ++x) cells[x] = 0;
      fn(region_.y + row, region_.x + lo, count, rowCoverage_.data());
    }
  }

 private:
  void LineLocal(float x0, float y0, float x1, float y1);
  RectI region_;
  std::vector<float> cells_;
  std::vector<int> rowMin_, rowMax_;
  std::vector<float> rowCoverage_;
};

}  // namespace pel::detail
