#include "engine/physics/Triangulator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace pel {
namespace {

struct P {
  double x = 0, y = 0;
};

double Cross(const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
double Dist2(const P& a, const P& b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Tolerances scale with the outline's extent so that the same drawing in other units gives
// the same triangles.
struct Tolerance {
  double dup2 = 0;  // squared distance under which two corners are one
  double area = 0;  // twice an area under which a corner is on a line
};

bool MakeTolerance(const std::vector<Vec2>& pts, Tolerance& tol) {
  double minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (const Vec2& v : pts) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    minX = std::min(minX, double(v.x));
    maxX = std::max(maxX, double(v.x));
    minY = std::min(minY, double(v.y));
    maxY = std::max(maxY, double(v.y));
  }
  double extent = std::max(maxX - minX, maxY - minY);
  if (!(extent > 0)) return false;
  tol.dup2 = (extent * 1e-6) * (extent * 1e-6);
  tol.area = extent * extent * 1e-10;
  return true;
}

double LoopArea2(const std::vector<P>& pts) {
  double a = 0;
  for (std::size_t i = 0, n = pts.size(); i < n; ++i) {
    const P& p = pts[i];
    const P& q = pts[(i + 1) % n];
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

}  // namespace

double Triangulator::SignedArea(const std::vector<Vec2>& outline) {
  double a = 0;
  for (std::size_t i = 0, n = outline.size(); i < n; ++i) {
    const Vec2& p = outline[i];
    const Vec2& q = outline[(i + 1) % n];
    a += double(p.x) * q.y - double(q.x) * p.y;
  }
  return a * 0.5;
}

std::vector<int> Triangulator::Triangulate(const std::vector<Vec2>& outline) {
  std::vector<int> out;
  if (outline.size() < 3) return out;
  Tolerance tol;
  if (!MakeTolerance(outline, tol)) return out;

  // Distinct consecutive corners only; the closing corner may repeat the first.
  std::vector<int> idx;
  idx.reserve(outline.size());
  auto at = [&](int i) { return P{outline[std::size_t(i)].x, outline[std::size_t(i)].y}; };
  for (int i = 0; i < int(outline.size()); ++i)
    if (idx.empty() || Dist2(at(i), at(idx.back())) > tol.dup2) idx.push_back(i);
  while (idx.size() > 1 && Dist2(at(idx.back()), at(idx.front())) <= tol.dup2) idx.pop_back();
  const int m = int(idx.size());
  if (m < 3) return out;

  std::vector<P> pts(static_cast<std::size_t>(m));
  for (int k = 0; k < m; ++k) pts[std::size_t(k)] = at(idx[std::size_t(k)]);
  double area2 = LoopArea2(pts);
  if (std::abs(area2) <= tol.area) return out;
  // Work on a counter-clockwise copy: mirroring a clockwise outline keeps the corner order, so
  // the triangles come out in the outline's own winding.
  if (area2 < 0)
    for (P& p : pts) p.y = -p.y;

  std::vector<int> prev(static_cast<std::size_t>(m)), next(static_cast<std::size_t>(m));
  for (int k = 0; k < m; ++k) {
    prev[std::size_t(k)] = (k + m - 1) % m;
    next[std::size_t(k)] = (k + 1) % m;
  }
  auto unlink = [&](int k) {
    next[std::size_t(prev[std::size_t(k)])] = next[std::size_t(k)];
    prev[std::size_t(next[std::size_t(k)])] = prev[std::size_t(k)];
  };
  auto corner = [&](int k) {
    return Cross(pts[std::size_t(prev[std::size_t(k)])], pts[std::size_t(k)], pts[std::size_t(next[std::size_t(k)])]);
  };
  auto emit = [&](int a, int b, int c) {
    out.push_back(idx[std::size_t(a)]);
    out.push_back(idx[std::size_t(b)]);
    out.push_back(idx[std::size_t(c)]);
  };
  // An ear: no other remaining corner inside or on the triangle (corners that coincide with
  // the triangle's own are where a pinched outline touches itself and do not block it).
  auto isEar = [&](int a, int b, int c) {
    const P &pa = pts[std::size_t(a)], &pb = pts[std::size_t(b)], &pc = pts[std::size_t(c)];
    for (int v = next[std::size_t(c)]; v != a; v = next[std::size_t(v)]) {
      const P& pv = pts[std::size_t(v)];
      if (Dist2(pv, pa) <= tol.dup2 || Dist2(pv, pb) <= tol.dup2 || Dist2(pv, pc) <= tol.dup2) continue;
      if (Cross(pa, pb, pv) >= -tol.area && Cross(pb, pc, pv) >= -tol.area && Cross(pc, pa, pv) >= -tol.area)
        return false;
    }
    return true;
  };

  // Corners on the line through their neighbours go first, so no triangle uses them.
  int remaining = m;
  int cur = 0;
  {
    int& v = cur;
    int checked = 0;
    while (remaining >= 3 && checked < remaining) {
      if (std::abs(corner(v)) <= tol.area) {
        int back = prev[std::size_t(v)];
        unlink(v);
        --remaining;
        v = back;
        checked = 0;
      } else {
        v = next[std::size_t(v)];
        ++checked;
      }
    }
    if (remaining < 3) return out;
  }

  out.reserve(std::size_t(remaining - 2) * 3);
  int misses = 0;
  while (remaining > 3) {
    double c = corner(cur);
    if (std::abs(c) <= tol.area) {
      // On the line through its neighbours: dropping it changes no area.
      int back = prev[std::size_t(cur)];
      unlink(cur);
      --remaining;
      cur = back;
      misses = 0;
      continue;
    }
    int p = prev[std::size_t(cur)], q = next[std::size_t(cur)];
    if (c > 0 && isEar(p, cur, q)) {
      emit(p, cur, q);
      unlink(cur);
      --remaining;
      cur = q;
      misses = 0;
      continue;
    }
    cur = q;
    if (++misses < remaining) continue;
    // A whole round without an ear: the outline crosses itself. Clip its most convex corner
    // so that the loop always ends.
    int best = -1;
    double bestC = tol.area;
    int v = cur;
    do {
      double cv = corner(v);
      if (cv > bestC) {
        bestC = cv;
        best = v;
      }
      v = next[std::size_t(v)];
    } while (v != cur);
    if (best < 0) return out;
    emit(prev[std::size_t(best)], best, next[std::size_t(best)]);
    cur = next[std::size_t(best)];
    unlink(best);
    --remaining;
    misses = 0;
  }
  if (remaining == 3 && corner(cur) > tol.area) emit(prev[std::size_t(cur)], cur, next[std::size_t(cur)]);
  return out;
}

std::vector<std::vector<int>> Triangulator::ConvexPieces(const std::vector<Vec2>& outline, int maxVertices) {
  std::vector<std::vector<int>> pieces;
  std::vector<int> tris = Triangulate(outline);
  if (tris.empty()) return pieces;
  maxVertices = std::max(3, maxVertices);
  Tolerance tol;
  MakeTolerance(outline, tol);
  auto at = [&](int i) { return P{outline[std::size_t(i)].x, outline[std::size_t(i)].y}; };

  for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
    std::vector<int> tri{tris[t], tris[t + 1], tris[t + 2]};
    if (Cross(at(tri[0]), at(tri[1]), at(tri[2])) < 0) std::swap(tri[1], tri[2]);
    pieces.push_back(std::move(tri));
  }

  // Directed edge -> piece; two pieces that share an edge hold it in opposite directions.
  auto key = [](int u, int v) { return (std::uint64_t(std::uint32_t(u)) << 32) | std::uint32_t(v); };
  std::unordered_map<std::uint64_t, int> edges;
  auto addEdges = [&](int pi) {
    const auto& poly = pieces[std::size_t(pi)];
    for (std::size_t e = 0; e < poly.size(); ++e) edges[key(poly[e], poly[(e + 1) % poly.size()])] = pi;
  };
  auto removeEdges = [&](int pi) {
    const auto& poly = pieces[std::size_t(pi)];
    for (std::size_t e = 0; e < poly.size(); ++e) {
      auto it = edges.find(key(poly[e], poly[(e + 1) % poly.size()]));
      if (it != edges.end() && it->second == pi) edges.erase(it);
    }
  };
  for (int i = 0; i < int(pieces.size()); ++i) addEdges(i);
  std::vector<bool> alive(pieces.size(), true);

  // Joins piece a and piece b across a's edge u->v when the union stays convex and small.
  auto tryMerge = [&](int a, int b, std::size_t edgeInA) -> bool {
    const auto& A = pieces[std::size_t(a)];
    const auto& B = pieces[std::size_t(b)];
    if (int(A.size() + B.size()) - 2 > maxVertices) return false;
    int u = A[edgeInA];
    std::size_t vPos = (edgeInA + 1) % A.size();
    std::size_t uInB = std::size_t(std::find(B.begin(), B.end(), u) - B.begin());
    if (uInB >= B.size()) return false;
    std::vector<int> merged;
    merged.reserve(A.size() + B.size() - 2);
    for (std::size_t k = 0; k < A.size(); ++k) merged.push_back(A[(vPos + k) % A.size()]);  // v .. u
    for (std::size_t k = 1; k + 1 < B.size(); ++k) merged.push_back(B[(uInB + k) % B.size()]);
    const std::size_t n = merged.size();
    const std::size_t uPos = A.size() - 1;
    for (std::size_t j : {std::size_t(0), uPos}) {
      if (Cross(at(merged[(j + n - 1) % n]), at(merged[j]), at(merged[(j + 1) % n])) < -tol.area) return false;
    }
    removeEdges(a);
    removeEdges(b);
    pieces[std::size_t(a)] = std::move(merged);
    alive[std::size_t(b)] = false;
    addEdges(a);
    return true;
  };

  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i < int(pieces.size()); ++i) {
      if (!alive[std::size_t(i)]) continue;
      for (std::size_t e = 0; e < pieces[std::size_t(i)].size(); ++e) {
        const auto& poly = pieces[std::size_t(i)];
        int u = poly[e], v = poly[(e + 1) % poly.size()];
        auto it = edges.find(key(v, u));
        if (it == edges.end() || it->second == i || !alive[std::size_t(it->second)]) continue;
        if (tryMerge(i, it->second, e)) {
          changed = true;
          e = std::size_t(-1);  // the piece grew: look at its edges again
        }
      }
    }
  }

  std::vector<std::vector<int>> result;
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (alive[i]) result.push_back(std::move(pieces[i]));
  return result;
}

}  // namespace pel
