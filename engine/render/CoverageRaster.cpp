#include "engine/render/CoverageRaster.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace pel::detail {

void CoverageRaster::Begin(const RectI& region, int windowFrom, int windowTo) {
  region_ = region;
  const long long from = static_cast<long long>(windowFrom) - region.x,
                  to = static_cast<long long>(windowTo) - region.x;
  windowFrom_ = static_cast<int>(std::clamp<long long>(from, 0, region.width));
  windowTo_ = static_cast<int>(std::clamp<long long>(to, windowFrom_, region.width));
  std::size_t n = static_cast<std::size_t>(region.width + 2) * static_cast<std::size_t>(region.height);
  // Resolve leaves the cells at zero, so only growth needs clearing.
  if (cells_.size() < n) cells_.assign(n, 0.0f);
  rowMin_.assign(region.height, INT_MAX);
  rowMax_.assign(region.height, -1);
  blocksPerRow_ = (region.width + 2 + 7) / 8;
  wordsPerRow_ = (blocksPerRow_ + 63) / 64;
  touched_.assign(static_cast<std::size_t>(wordsPerRow_) * region.height, 0);
}

void CoverageRaster::AddTriangle(Vec2 a, Vec2 b, Vec2 c) {
  float area = Vec2::Cross(b - a, c - a);
  if (area == 0) return;
  if (area < 0) std::swap(b, c);
  AddLine(a, b);
  AddLine(b, c);
  AddLine(c, a);
}

void CoverageRaster::AddPolygon(const Vec2* points, std::size_t count) {
  if (count < 3) return;
  for (std::size_t i = 0; i < count; ++i) AddLine(points[i], points[(i + 1) % count]);
}

void CoverageRaster::AddLine(Vec2 p0, Vec2 p1) {
  // x is taken relative to the region, y stays in surface rows: a row's cells then come out
  // the same whichever rows the region spans (a band of a picture matches the whole picture).
  float x0 = p0.x - static_cast<float>(region_.x), y0 = p0.y;
  float x1 = p1.x - static_cast<float>(region_.x), y1 = p1.y;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (y0 == y1) return;
  // Wholly above or below the region's rows, every piece of it would be passed over.
  if (std::max(y0, y1) <= static_cast<float>(region_.y) || std::min(y0, y1) >= static_cast<float>(region_.yMax()))
    return;
  const float w = static_cast<float>(region_.width);
  // Split where the segment crosses the region's left and right sides: left of the region a
  // segment still covers every pixel to its right, so it becomes a vertical piece at x = 0;
  // right of the region it covers nothing visible and is pinned at x = w.
  float ts[4] = {0, 1, 1, 1};
  int nt = 1;
  if (x0 != x1) {
    for (float edge : {0.0f, w}) {
      float t = (edge - x0) / (x1 - x0);
      if (t > 0 && t < 1) ts[nt++] = t;
    }
  }
  // ts[0] is 0 and the crossings lie above it: only the two crossings may need ordering.
  if (nt == 3 && ts[2] < ts[1]) std::swap(ts[1], ts[2]);
  ts[nt] = 1;
  for (int i = 0; i < nt; ++i) {
    float ta = ts[i], tb = ts[i + 1];
    if (tb <= ta) continue;
    float ax = x0 + (x1 - x0) * ta, ay = y0 + (y1 - y0) * ta;
    float bx = x0 + (x1 - x0) * tb, by = y0 + (y1 - y0) * tb;
    if (i == 0) ax = x0, ay = y0;
    if (i == nt - 1) bx = x1, by = y1;
    ax = std::clamp(ax, 0.0f, w);
    bx = std::clamp(bx, 0.0f, w);
    LineLocal(ax, ay, bx, by);
  }
}

// Signed area of the segment distributed over the cells it passes, per row; a running sum of
// the cells along a row then gives the covered fraction of each pixel. x is relative to the
// region, y in surface rows. Where the segment enters and leaves a row is worked out from its
// end points for each row (not stepped from the row above), so every row's cells depend only
// on the segment and that row.
void CoverageRaster::LineLocal(float x0, float y0, float x1, float y1) {
  if (std::fabs(y0 - y1) <= 1e-9f) return;
  float dir = 1;
  if (y0 > y1) {
    dir = -1;
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int top = region_.y, bottom = region_.yMax();
  if (y1 <= static_cast<float>(top) || y0 >= static_cast<float>(bottom)) return;
  const int stride = region_.width + 2;
  const float dxdy = (x1 - x0) / (y1 - y0);
  const int ystart = std::max(top, static_cast<int>(std::floor(y0)));
  const int yend = std::min(bottom, static_cast<int>(std::ceil(y1)));
  const float wmax = static_cast<float>(region_.width);
  auto xAt = [&](float yy) { return yy <= y0 ? x0 : yy >= y1 ? x1 : x0 + dxdy * (yy - y0); };
  for (int y = ystart; y < yend; ++y) {
    const float ya = std::max(static_cast<float>(y), y0), yb = std::min(static_cast<float>(y + 1), y1);
    float dy = yb - ya;
    // Rounding can step a hair past the sides the segment was clipped to.
    float x = std::clamp(xAt(ya), 0.0f, wmax);
    float xnext = std::clamp(xAt(yb), 0.0f, wmax);
    float d = dy * dir;
    float xa = std::min(x, xnext), xb = std::max(x, xnext);
    float xaf = std::floor(xa);
    int xai = static_cast<int>(xaf);
    float xbc = std::ceil(xb);
    int xbi = static_cast<int>(xbc);
    const int lr = y - top;
    float* row = &cells_[static_cast<std::size_t>(lr) * stride];
    if (xbi <= xai + 1) {
      float xmf = 0.5f * (x + xnext) - xaf;
      row[xai] += d - d * xmf;
      row[xai + 1] += d * xmf;
      xbi = xai + 1;
    } else {
      float s = 1.0f / (xb - xa);
      float xf = xa - xaf;
      float a0 = 0.5f * s * (1 - xf) * (1 - xf);
      float xbf = xb - xbc + 1;
      float am = 0.5f * s * xbf * xbf;
      row[xai] += d * a0;
      if (xbi == xai + 2) {
        row[xai + 1] += d * (1 - a0 - am);
      } else {
        float a1 = s * (1.5f - xf);
        row[xai + 1] += d * (a1 - a0);
        for (int xi = xai + 2; xi < xbi - 1; ++xi) row[xi] += d * s;
        float a2 = a1 + static_cast<float>(xbi - xai - 3) * s;
        row[xbi - 1] += d * (1 - a2 - am);
      }
      row[xbi] += d * am;
    }
    rowMin_[lr] = std::min(rowMin_[lr], xai);
    rowMax_[lr] = std::max(rowMax_[lr], xbi);
    Touch(lr, xai, xbi);
  }
}

}  // namespace pel::detail
