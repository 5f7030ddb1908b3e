#include "engine/render/StrokeGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Surface.h"

namespace pel::detail {
namespace {

struct StrokePoint {
  Vec2 p;
  float t;  // 0..1 along the whole line: width and colour
};

Color LerpColor(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

class Builder {
 public:
  Builder(const StrokeStyle& s, StrokeGeometry& g, float tol) : style_(s), out_(g), tol_(tol) {}

  float HalfWidth(float t) const { return 0.5f * std::max(0.0f, Lerp(style_.startWidth, style_.endWidth, t)); }
  Color ColorAt(float t) const { return LerpColor(style_.startColor, style_.endColor, t); }

  int Vertex(Vec2 p, float t) {
    out_.positions.push_back(p);
    // A stroke of one colour is filled with that colour: its vertices need none.
    if (!out_.uniformColor) out_.colors.push_back(ColorAt(t));
    return static_cast<int>(out_.positions.size()) - 1;
  }
  // Sides and bevels abut each other exactly and form one piece, whose coverage adds up; each
  // round join or cap is a piece of its own, laid over the sides by maximum coverage.
  void Tri(int a, int b, int c) {
    std::vector<int>& list = inDisc_ ? discs_ : out_.indices;
    list.push_back(a);
    list.push_back(b);
    list.push_back(c);
  }
  // Puts the round pieces after the sides and records where each piece starts.
  void Finish() {
    const int sides = static_cast<int>(out_.indices.size() / 3);
    out_.pieceStarts.clear();
    if (sides > 0) out_.pieceStarts.push_back(0);
    for (int start : discStarts_) out_.pieceStarts.push_back(sides + start);
    out_.indices.insert(out_.indices.end(), discs_.begin(), discs_.end());
    discs_.clear();
    discStarts_.clear();
  }

  void Disc(Vec2 c, float t) {
    float r = HalfWidth(t);
    if (r <= 0) return;
    discStarts_.push_back(static_cast<int>(discs_.size() / 3));
    inDisc_ = true;
    int n = ArcSegments(r, 2 * kPi, tol_, 8);
    int center = Vertex(c, t);
    int first = -1, prev = -1;
    for (int i = 0; i < n; ++i) {
      float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
      int v = Vertex({c.x + r * std::cos(a), c.y + r * std::sin(a)}, t);
      if (prev >= 0) Tri(center, prev, v);
      else first = v;
      prev = v;
    }
    Tri(center, prev, first);
    inDisc_ = false;
  }

  void Segment(const StrokePoint& a, const StrokePoint& b) {
    Vec2 d = b.p - a.p;
    float len = d.Length();
    if (len <= 1e-6f) return;
    Vec2 n{-d.y / len, d.x / len};
    float ha = HalfWidth(a.t), hb = HalfWidth(b.t);
    int v0 = Vertex(a.p + n * ha, a.t), v1 = Vertex(a.p - n * ha, a.t);
    int v2 = Vertex(b.p - n * hb, b.t), v3 = Vertex(b.p + n * hb, b.t);
    Tri(v0, v1, v2);
    Tri(v0, v2, v3);
  }

  void Bevel(const StrokePoint& prev, const StrokePoint& at, const StrokePoint& next) {
    Vec2 d0 = (at.p - prev.p).Normalized(), d1 = (next.p - at.p).Normalized();
    Vec2 n0{-d0.y, d0.x}, n1{-d1.y, d1.x};
    float h = HalfWidth(at.t);
    int c = Vertex(at.p, at.t);
    // Both sides: the inner one lies inside the segment quads and adds nothing.
    int a0 = Vertex(at.p + n0 * h, at.t), a1 = Vertex(at.p + n1 * h, at.t);
    int b0 = Vertex(at.p - n0 * h, at.t), b1 = Vertex(at.p - n1 * h, at.t);
    Tri(c, a0, a1);
    Tri(c, b0, b1);
  }

  // One connected run of points (open or closed), already free of repeated points.
  void Run(const std::vector<StrokePoint>& pts, bool closed) {
    const std::size_t n = pts.size();
    if (n == 0) return;
    if (n == 1) {
      if (style_.roundCaps) Disc(pts[0].p, pts[0].t);
      return;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) Segment(pts[i], pts[i + 1]);
    if (closed) {
      // The closing side ends the line: it carries the end width and colour, not the start's.
      StrokePoint end = pts[0];
      end.t = 1;
      Segment(pts[n - 1], end);
    }
    auto join = [&](std::size_t i) {
      const StrokePoint& at = pts[i];
      const StrokePoint& prev = pts[(i + n - 1) % n];
      const StrokePoint& next = pts[(i + 1) % n];
      if (style_.roundJoins) Disc(at.p, at.t);
      else Bevel(prev, at, next);
    };
    if (closed) {
      for (std::size_t i = 0; i < n; ++i) join(i);
    } else {
      for (std::size_t i = 1; i + 1 < n; ++i) join(i);
      if (style_.roundCaps) {
        Disc(pts.front().p, pts.front().t);
        Disc(pts.back().p, pts.back().t);
      }
    }
  }

 private:
  const StrokeStyle& style_;
  StrokeGeometry& out_;
  float tol_;
  bool inDisc_ = false;
  std::vector<int> discs_;
  std::vector<int> discStarts_;
};

}  // namespace

int ArcSegments(float radius, float fullAngle, float tolerance, int minimum) {
  if (radius <= tolerance) return minimum;
  float step = 2 * std::acos(std::max(-1.0f, 1 - tolerance / radius));
  int n = static_cast<int>(std::ceil(fullAngle / std::max(step, 1e-3f)));
  return std::clamp(n, minimum, 256);
}

void BuildStroke(const Vec2* points, std::size_t count, const StrokeStyle& style, StrokeGeometry& out,
                 float tolerance) {
  out.positions.clear();
  out.colors.clear();
  out.indices.clear();
  out.pieceStarts.clear();
  out.uniformColor = style.startColor == style.endColor;
  out.points.clear();
  out.extendable = false;

  // Drop repeated points; arc length gives each point its place along the line.
  std::vector<Vec2> p;
  p.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) continue;
    if (!p.empty() && (points[i] - p.back()).SqrLength() < 1e-8f) continue;
    p.push_back(points[i]);
  }
  bool closed = style.closed && p.size() >= 3;
  if (closed && (p.front() - p.back()).SqrLength() < 1e-8f) p.pop_back();
  if (p.size() < 3) closed = false;
  if (p.empty()) return;

  const std::size_t n = p.size();
  std::vector<float> along(n + 1, 0.0f);
  for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Vec2::Distance(p[i - 1], p[i]);
  along[n] = along[n - 1] + (closed ? Vec2::Distance(p[n - 1], p[0]) : 0.0f);
  const float total = closed ? along[n] : along[n - 1];
  auto tOf = [&](float s) { return total > 0 ? std::clamp(s / total, 0.0f, 1.0f) : 0.0f; };

  Builder b(style, out, tolerance);
  const bool dashed = style.dashLength > 0 && style.gapLength > 0 && total > 0;
  if (!dashed) {
    std::vector<StrokePoint> run(n);
    for (std::size_t i = 0; i < n; ++i) run[i] = {p[i], tOf(along[i])};
    b.Run(run, closed);
    b.Finish();
    out.extendable = !closed && n >= 2 && style.roundJoins && style.startWidth == style.endWidth &&
                     style.startWidth > 0 && std::isfinite(style.startWidth) && out.uniformColor;
    if (out.extendable) {
      out.points = std::move(p);
      out.width = style.startWidth;
      out.color = style.startColor;
      out.roundCaps = style.roundCaps;
    }
    return;
  }

  // Dashes along the arc length: [k * period, k * period + dashLength).
  const float period = style.dashLength + style.gapLength;
  const std::size_t segCount = closed ? n : n - 1;
  auto pointAt = [&](float s) -> Vec2 {
    // The segment holding arc length s.
    std::size_t i = static_cast<std::size_t>(std::upper_bound(along.begin(), along.begin() + segCount + 1, s) -
                                             along.begin());
    i = i == 0 ? 0 : i - 1;
    if (i >= segCount) i = segCount - 1;
    float segLen = along[i + 1] - along[i];
    float f = segLen > 0 ? (s - along[i]) / segLen : 0.0f;
    return p[i] + (p[(i + 1) % n] - p[i]) * std::clamp(f, 0.0f, 1.0f);
  };
  // Very many dashes would only make a grey line: keep the count bounded.
  const int maxDashes = 20000;
  int k = 0;
  for (float d0 = 0; d0 < total && k < maxDashes; d0 += period, ++k) {
    float d1 = std::min(total, d0 + style.dashLength);
    // Round caps stay inside the dash, so dashes and gaps keep their authored lengths; a dash
    // shorter than the line is wide becomes a dot.
    float inset = style.roundCaps ? std::min(b.HalfWidth(tOf(d0)), 0.5f * (d1 - d0)) : 0.0f;
    float s0 = d0 + inset, s1 = d1 - inset;
    std::vector<StrokePoint> run;
    run.push_back({pointAt(s0), tOf(s0)});
    for (std::size_t i = 1; i <= segCount; ++i)
      if (along[i] > s0 && along[i] < s1) run.push_back({p[i % n], tOf(along[i])});
    Vec2 end = pointAt(s1);
    if ((end - run.back().p).SqrLength() > 1e-8f) run.push_back({end, tOf(s1)});
    b.Run(run, false);
  }
  b.Finish();
}

}  // namespace pel::detail
