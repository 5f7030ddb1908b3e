/*
 * Prepares a triangle list to be filled as one shape: it folds uniform vertex colours into the
 * paint, finds the bounds, and turns each triangle's colours and uvs into planes over the pixels.
 * A check tells whether a single plane can stand for the whole mesh; otherwise the owner map
 * records which plane each pixel reads. Plane numbers tie these steps together: the owner map
 * stores positions in the list BuildAttributePlanes made, and relies on the corner winding set
 * there.
 */
#include "engine/render/TriangleUnion.h"

#include <algorithm>
#include <cmath>

namespace pel::detail {

bool FoldUniformColors(Paint& paint, std::span<const Color>& colors, std::size_t vertexCount) {
  if (colors.size() != vertexCount || colors.empty() || paint.kind == Paint::Kind::LinearGradient) return false;
  // The comparison is exact, so colours that differ only slightly stay per vertex.
  if (!std::all_of(colors.begin(), colors.end(), [&](const Color& c) { return c == colors[0]; })) return false;
  paint.color = paint.color * colors[0];
  // Clears only the caller's view. BuildAttributePlanes then treats the colours as missing and
  // uses white, so the tint is not applied twice.
  colors = {};
  return true;
}

bool TriangleBounds(std::span<const Vec2> positions, std::span<const int> indices, Vec2& lo, Vec2& hi) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  const std::size_t nt = indices.size() / 3;
  for (std::size_t t = 0; t < nt; ++t) {
    if (!TriangleIsValid(indices, t, positions.size())) continue;
    for (int k = 0; k < 3; ++k) {
      Vec2 p = positions[indices[t * 3 + k]];
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  }
  // Still at the inverted starting values, so no triangle took part; lo and hi are left unwritten.
  if (x0 > x1) return false;
  lo = {x0, y0};
  hi = {x1, y1};
  return true;
}

void BuildAttributePlanes(std::span<const Vec2> positions, std::span<const int> indices, std::span<const Color> colors,
                          std::span<const Vec2> uvs, float tw, float th, std::vector<AttributePlane>& out) {
  out.clear();
  const std::size_t nv = positions.size();
  const bool hasColors = colors.size() == nv && nv > 0;
  const bool hasUV = uvs.size() == nv && nv > 0;
  const std::size_t nt = indices.size() / 3;
  for (std::size_t t = 0; t < nt; ++t) {
    if (!TriangleIsValid(indices, t, nv)) continue;
    int ia = indices[t * 3], ib = indices[t * 3 + 1], ic = indices[t * 3 + 2];
    Vec2 a = positions[ia], b = positions[ib], c = positions[ic];
    float area2 = Vec2::Cross(b - a, c - a);
    // Written as a negated test so that a NaN area is dropped along with slivers. Skipped
    // triangles add no plane, so a plane's number can differ from its triangle's.
    if (!(std::fabs(area2) >= 1e-9f)) continue;
    if (area2 < 0) {
      // Indexes and positions swap together, so each corner keeps its own attributes while the
      // winding turns.
      std::swap(ib, ic);
      std::swap(b, c);
      area2 = -area2;
    }
    AttributePlane pl;
    pl.origin = a;
    auto attr = [&](int vi, float v[6]) {
      Color col = hasColors ? colors[vi] : Color{1, 1, 1, 1};
      v[0] = col.r, v[1] = col.g, v[2] = col.b, v[3] = col.a;
      v[4] = hasUV ? uvs[vi].x : 0.0f;
      v[5] = hasUV ? uvs[vi].y : 0.0f;
    };
    float fa[6], fb[6], fc[6];
    attr(ia, fa), attr(ib, fb), attr(ic, fc);
    for (int k = 0; k < 6; ++k) {
      float d1 = fb[k] - fa[k], d2 = fc[k] - fa[k];
      pl.v0[k] = fa[k];
      // Solves for the gradient from the two edge differences. With corners (0,0), (10,0), (0,10)
      // and values 0, 1, 0, area2 is 100, gx is 1 * 10 / 100 = 0.1 per pixel and gy is 0.
      pl.gx[k] = (d1 * (c.y - a.y) - d2 * (b.y - a.y)) / area2;
      pl.gy[k] = (d2 * (b.x - a.x) - d1 * (c.x - a.x)) / area2;
    }
    if (hasUV) {
      float rx = std::hypot(pl.gx[4] * tw, pl.gx[5] * th), ry = std::hypot(pl.gy[4] * tw, pl.gy[5] * th);
      // Uses the faster-changing direction: 4 texels per pixel give a lod of 2. The lower limit
      // avoids the logarithm of 0 when the uvs are constant.
      pl.lod = std::log2(std::max(1e-6f, std::max(rx, ry)));
    }
    pl.corners[0] = a, pl.corners[1] = b, pl.corners[2] = c;
    out.push_back(pl);
  }
}

bool PlanesAreOneAffine(const std::vector<AttributePlane>& planes, float reach, float tw, float th, bool textured) {
  if (planes.empty()) return true;
  const AttributePlane& p0 = planes[0];
  const float span[6] = {1, 1, 1, 1, tw, th};  // an attribute's error in colour or texel units
  for (std::size_t i = 1; i < planes.size(); ++i) {
    const AttributePlane& q = planes[i];
    const float dx = q.origin.x - p0.origin.x, dy = q.origin.y - p0.origin.y;
    for (int k = 0; k < 6; ++k) {
      const float at = p0.v0[k] + p0.gx[k] * dx + p0.gy[k] * dy;
      // The mismatch at q's origin plus the most the differing gradients can add within reach
      // pixels along each axis.
      const float err = std::fabs(at - q.v0[k]) +
                        (std::fabs(q.gx[k] - p0.gx[k]) + std::fabs(q.gy[k] - p0.gy[k])) * reach;
      // Negated so that a NaN error also counts as a mismatch.
      if (!(err * span[k] < 1e-4f)) return false;
    }
    if (textured && q.lod != p0.lod) return false;
  }
  return true;
}

void OwnerMap::Build(const std::vector<AttributePlane>& planes, const RectI& region) {
  region_ = region;
  // -1 marks a pixel whose centre no triangle holds; At then asks Nearest.
  owner_.assign(static_cast<std::size_t>(region.width) * region.height, -1);
  for (std::size_t id = 0; id < planes.size(); ++id) {
    // Row by row, the span of pixel centres on the inner side of all three edges.
    const Vec2* v = planes[id].corners;
    const Vec2 a = v[0], b = v[1], c = v[2];
    float ylo = std::min({a.y, b.y, c.y}), yhi = std::max({a.y, b.y, c.y});
    // A triangle whose columns lie more than a pixel off the region's owns none of its pixels
    // (the edges' crossings of a row stay within the corners' columns); a wide mesh seen through
    // a narrow view skips all but the few triangles there.
    const float xlo = std::min({a.x, b.x, c.x}), xhi = std::max({a.x, b.x, c.x});
    if (!(xhi + 1.0f >= static_cast<float>(region.x)) || !(xlo - 1.0f <= static_cast<float>(region.xMax()))) continue;
    // Rows whose centre y + 0.5 lies between ylo and yhi: 2.3 to 4.6 gives rows 2 to 4.
    int rowFrom = std::max(region.y, static_cast<int>(std::ceil(ylo - 0.5f)));
    int rowTo = std::min(region.yMax() - 1, static_cast<int>(std::floor(yhi - 0.5f)));
    for (int y = rowFrom; y <= rowTo; ++y) {
      float cy = static_cast<float>(y) + 0.5f;
      float lo = -1e30f, hi = 1e30f;
      bool empty = false;
      for (int k = 0; k < 3 && !empty; ++k) {
        Vec2 p0 = v[k], e = v[(k + 1) % 3] - v[k];
        // Inside: cross(e, centre - p0) >= 0, that is e.x * (cy - p0.y) - e.y * (cx - p0.x) >= 0.
        float rest = e.x * (cy - p0.y);
        // A downward edge bounds the row on the right and an upward one on the left. A level edge
        // either admits the whole row or rules it out.
        if (e.y > 0) hi = std::min(hi, p0.x + rest / e.y);
        else if (e.y < 0) lo = std::max(lo, p0.x + rest / e.y);
        else if (rest < 0) empty = true;
      }
      if (empty || hi < lo) continue;
      // A side left unbounded is still at 1e30 in size, too large for an int, hence the 1e8
      // limits.
      int spanFrom = std::max(region.x, static_cast<int>(std::ceil(std::max(lo, -1e8f) - 0.5f)));
      int spanTo = std::min(region.xMax() - 1, static_cast<int>(std::floor(std::min(hi, 1e8f) - 0.5f)));
      int* o = &owner_[static_cast<std::size_t>(y - region.y) * region.width];
      // Where triangles share a pixel centre, the later plane overwrites the earlier one.
      for (int x = spanFrom; x <= spanTo; ++x) o[x - region.x] = static_cast<int>(id);
    }
  }
}

// Searches outwards one pixel at a time, so a closer owner wins; at equal distance the order is
// left, right, up, down. The fallback of 0 presumes there is at least one plane.
int OwnerMap::Nearest(int x, int y) const {
  const int rw = region_.width, rh = region_.height;
  const int lx = x - region_.x, ly = y - region_.y;
  if (lx < 0 || ly < 0 || lx >= rw || ly >= rh) return 0;
  for (int d = 1; d <= kReach; ++d) {
    const int cand[4][2] = {{lx - d, ly}, {lx + d, ly}, {lx, ly - d}, {lx, ly + d}};
    for (auto& q : cand) {
      if (q[0] < 0 || q[1] < 0 || q[0] >= rw || q[1] >= rh) continue;
      int n = owner_[static_cast<std::size_t>(q[1]) * rw + q[0]];
      if (n >= 0) return n;
    }
  }
  return 0;
}

}  // namespace pel::detail
