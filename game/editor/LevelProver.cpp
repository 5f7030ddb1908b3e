#include "game/editor/LevelProver.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/FileWrite.h"
#include "game/editor/LevelFile.h"
#include "game/editor/UserLevels.h"

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

// The autoplay's timing, in 60 Hz frames, as the level check has it.
constexpr int kFirstStep = 40;
constexpr int kAfterDraw = 72;
constexpr int kAfterTap = 12;
constexpr int kEndMargin = 8 * 60;

using Stroke = std::vector<LevelPoint>;
struct Action {
  SolutionStep::Kind kind;
  Stroke points;  // a tap is one point
  float seconds = 0;
};

using Ops = std::vector<LevelProver::Op>;

// The standard library's distributions are each library's own (the desktop's and the browser's
// differ), so the plays are drawn from the engine's raw numbers, which the standard fixes: the
// same probes on every platform.
float Uniform(std::mt19937& rng, float lo, float hi) {
  return static_cast<float>(lo + (static_cast<double>(hi) - lo) * (static_cast<double>(rng()) / 4294967296.0));
}
int Between(std::mt19937& rng, int lo, int hi) {
  const auto n = static_cast<std::uint64_t>(hi - lo + 1);
  return lo + static_cast<int>((static_cast<std::uint64_t>(rng()) * n) >> 32);
}

std::string Op(Ops& ops, int frame, const char* op, float x, float y) {
  const auto kind = op[0] == 'd'   ? LevelProver::Op::Kind::Down
                    : op[0] == 'm' ? LevelProver::Op::Kind::Move
                                   : LevelProver::Op::Kind::Up;
  ops.push_back({frame, kind, x, y});
  char buf[128];
  std::snprintf(buf, sizeof buf, "{\"frame\":%d,\"op\":\"%s\",\"wx\":%.4f,\"wy\":%.4f}\n", frame, op,
                static_cast<double>(x), static_cast<double>(y));
  return buf;
}

// The script of the actions and its last frame with input; with a seed, each step is moved by up
// to 0.1 unit and 5 frames.
std::pair<std::string, int> Script(const std::vector<Action>& actions, unsigned seed, Ops& ops) {
  std::mt19937 rng(seed);
  std::string out;
  int frame = kFirstStep, last = frame;
  for (const Action& a : actions) {
    if (a.kind == SolutionStep::Kind::Wait) {
      frame += static_cast<int>(std::lround(a.seconds * 60));
      continue;
    }
    float dx = 0, dy = 0;
    int df = 0;
    if (seed) dx = Uniform(rng, -0.1f, 0.1f), dy = Uniform(rng, -0.1f, 0.1f), df = Between(rng, -5, 5);
    const int start = std::max(2, frame + df);
    const Stroke& pts = a.points;
    out += Op(ops, start, "down", pts[0].x + dx, pts[0].y + dy);
    if (a.kind == SolutionStep::Kind::Tap) {
      out += Op(ops, start + 1, "up", pts[0].x + dx, pts[0].y + dy);
      last = std::max(last, start + 1);
      frame += 1 + kAfterTap;
      continue;
    }
    for (std::size_t i = 1; i < pts.size(); ++i)
      out += Op(ops, start + static_cast<int>(i), "move", pts[i].x + dx, pts[i].y + dy);
    const int up = start + static_cast<int>(pts.size());
    out += Op(ops, up, "up", pts.back().x + dx, pts.back().y + dy);
    last = std::max(last, up);
    frame += static_cast<int>(pts.size()) + kAfterDraw;
  }
  return {out, last};
}

Stroke Sampled(const std::vector<LevelPoint>& corners, float step) {
  Stroke pts;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const LevelPoint a = corners[i], b = corners[(i + 1) % corners.size()];
    const int k = std::max(1, static_cast<int>(std::lround(std::hypot(b.x - a.x, b.y - a.y) / step)));
    for (int j = 0; j < k; ++j) {
      const float t = static_cast<float>(j) / static_cast<float>(k);
      pts.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  return pts;
}

Stroke Box(float cx, float cy, float w, float h, float step) {
  return Sampled(
      {{cx - w / 2, cy + h / 2}, {cx + w / 2, cy + h / 2}, {cx + w / 2, cy - h / 2}, {cx - w / 2, cy - h / 2}}, step);
}

Stroke Circle(float cx, float cy, float r, int n) {
  Stroke pts;
  for (int i = 0; i < n; ++i) {
    const float a = 2 * 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back({cx + r * std::sin(a), cy + r * std::cos(a)});
  }
  return pts;
}

bool Overlaps(const LevelPart& a, const LevelPart& b) {
  // Axis-aligned bounds are enough to say a red zone covers a finish zone.
  auto half = [](const LevelPart& p) {
    const float r = p.angle * 3.14159265f / 180, c = std::abs(std::cos(r)), s = std::abs(std::sin(r));
    return std::pair{(p.width * c + p.height * s) / 2, (p.width * s + p.height * c) / 2};
  };
  const auto [aw, ah] = half(a);
  const auto [bw, bh] = half(b);
  return std::abs(a.x - b.x) < aw + bw && std::abs(a.y - b.y) < ah + bh;
}

// ---- the play area and plane geometry, as the level check has them ----

constexpr float kAreaX = 4.5f, kAreaBottom = -6.6f, kAreaTop = 6.4f;
constexpr float kPi = 3.14159265f;

using Poly = std::vector<LevelPoint>;

// The samples the game keeps of a stroke: each more than 0.05 from the last (0.06, for
// rounding), at most limit of them.
Stroke Finger(const Stroke& pts, std::size_t limit = 100) {
  Stroke out;
  if (pts.empty()) return out;
  out.push_back(pts[0]);
  for (std::size_t i = 1; i < pts.size() && out.size() < limit; ++i)
    if (std::hypot(pts[i].x - out.back().x, pts[i].y - out.back().y) > 0.06f) out.push_back(pts[i]);
  return out;
}

// A finger stays on the screen.
Stroke Clip(Stroke pts, float margin = 0.2f) {
  for (LevelPoint& p : pts) {
    p.x = std::clamp(p.x, -kAreaX + margin, kAreaX - margin);
    p.y = std::clamp(p.y, kAreaBottom + margin + 0.1f, kAreaTop - margin - 0.1f);
  }
  return pts;
}

LevelPoint Centroid(const Poly& pts) {
  LevelPoint c;
  for (const LevelPoint& p : pts) c.x += p.x, c.y += p.y;
  const float n = static_cast<float>(std::max<std::size_t>(1, pts.size()));
  return {c.x / n, c.y / n};
}

bool Inside(const Poly& poly, float x, float y) {
  bool hit = false;
  for (std::size_t i = 0, n = poly.size(); i < n; ++i) {
    const LevelPoint a = poly[i], b = poly[(i + 1) % n];
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) hit = !hit;
  }
  return hit;
}

bool Crosses(LevelPoint a, LevelPoint b, LevelPoint c, LevelPoint d) {
  const auto side = [](LevelPoint p, LevelPoint q, LevelPoint r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

// Whether two closed polygons share area or touch through an edge.
bool Overlap(const Poly& p, const Poly& q) {
  for (const LevelPoint& v : p)
    if (Inside(q, v.x, v.y)) return true;
  for (const LevelPoint& v : q)
    if (Inside(p, v.x, v.y)) return true;
  for (std::size_t i = 0; i < p.size(); ++i)
    for (std::size_t j = 0; j < q.size(); ++j)
      if (Crosses(p[i], p[(i + 1) % p.size()], q[j], q[(j + 1) % q.size()])) return true;
  return false;
}

// Pushed out from its centre by by: exact for convex polygons, a fair margin for others.
Poly Grown(const Poly& poly, float by) {
  const LevelPoint c = Centroid(poly);
  Poly out;
  for (const LevelPoint& p : poly) {
    float d = std::hypot(p.x - c.x, p.y - c.y);
    if (d == 0) d = 1;
    out.push_back({p.x + (p.x - c.x) / d * by, p.y + (p.y - c.y) / d * by});
  }
  return out;
}

float DistanceTo(const Poly& poly, float x, float y) {
  if (Inside(poly, x, y)) return 0;
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0, n = poly.size(); i < n; ++i) {
    const LevelPoint a = poly[i], b = poly[(i + 1) % n];
    const float dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
    const float t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (len > 0 ? len : 1), 0.f, 1.f);
    best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
  }
  return best;
}

// What a drawn shape may not be finished over, nor a random one start in: every solid part and
// every red zone, as world polygons. Finish zones are free sky; walls stand outside the area.
std::vector<Poly> Occupied(const UserLevel& level) {
  std::vector<Poly> out;
  for (const LevelPart& p : level.parts) {
    if (p.kind == PartKind::FinishZone) continue;
    Poly local;
    if (p.kind == PartKind::Ball) {
      for (int i = 0; i < 16; ++i)
        local.push_back({p.width / 2 * std::cos(2 * kPi * static_cast<float>(i) / 16),
                         p.width / 2 * std::sin(2 * kPi * static_cast<float>(i) / 16)});
    } else {
      const float w = p.width / 2, h = p.height / 2;
      local = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
    }
    const float a = p.angle * kPi / 180, c = std::cos(a), s = std::sin(a);
    Poly world;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (const LevelPoint& v : local) {
      world.push_back({p.x + v.x * c - v.y * s, p.y + v.x * s + v.y * c});
      lo = std::min(lo, world.back().x), hi = std::max(hi, world.back().x);
    }
    // By its extent, not its corners: ground wider than the area has every corner outside it.
    if (lo < kAreaX + 0.2f && hi > -kAreaX - 0.2f) out.push_back(std::move(world));
  }
  return out;
}

// ---- a careful hand ----

constexpr float kHandWobble = 0.3f;  // units an outline bends by, at most, as it goes along
constexpr float kHandShift = 0.5f;   // units it lies from where the solution drew it, at most
constexpr float kHandScaleLo = 0.85f, kHandScaleHi = 1.15f;
constexpr float kHandTurn = 10;  // degrees, at most
constexpr int kHandLate = 30;    // frames each step comes early or late by, at most (0.5 s)
constexpr float kTapMiss = 0.1f;
constexpr float kTapReach = 0.8f;  // a tap this close to a shape drawn before is aimed at it

// One outline as a careful person copies it: moved, resized and turned as a whole, and bent by a
// smooth wobble of two long waves each way (1.5 to 4 units long), so a plank's two sides bend
// together. Place moves a point with the outline, without the wobble (where they tap it).
struct Copy {
  LevelPoint centre, shift;
  float scale = 1, turn = 0;
  struct Wave {
    float kx, ky, phase, amp;
  };
  Wave waves[4];
  Stroke points;

  Copy(const Stroke& outline, std::mt19937& rng) : centre(Centroid(outline)) {
    const float r = kHandShift * std::sqrt(Uniform(rng, 0, 1)), a = Uniform(rng, 0, 2 * kPi);
    shift = {r * std::cos(a), r * std::sin(a)};
    scale = Uniform(rng, kHandScaleLo, kHandScaleHi);
    turn = Uniform(rng, -kHandTurn, kHandTurn) * kPi / 180;
    const float amp = Uniform(rng, 0, kHandWobble) / std::sqrt(2.f);
    for (Wave& w : waves) {  // x, x, y, y: each half the amplitude, so the bend stays within amp
      const float length = Uniform(rng, 1.5f, 4), heading = Uniform(rng, 0, 2 * kPi), k = 2 * kPi / length;
      w = {k * std::cos(heading), k * std::sin(heading), Uniform(rng, 0, 2 * kPi), amp / 2};
    }
    Stroke moved;
    for (const LevelPoint& p : outline) moved.push_back(Bend(Place(p)));
    points = Finger(Clip(moved));
  }
  LevelPoint Place(LevelPoint p) const {
    const float x = (p.x - centre.x) * scale, y = (p.y - centre.y) * scale, c = std::cos(turn), s = std::sin(turn);
    return {centre.x + shift.x + x * c - y * s, centre.y + shift.y + x * s + y * c};
  }
  LevelPoint Bend(LevelPoint p) const {
    float w[4];
    for (int i = 0; i < 4; ++i) w[i] = waves[i].amp * std::sin(waves[i].kx * p.x + waves[i].ky * p.y + waves[i].phase);
    return {p.x + w[0] + w[1], p.y + w[2] + w[3]};
  }
};

// A press at the first point, one move a frame, a release at the last; the release's frame.
int StrokeOps(std::string& out, Ops& ops, const Stroke& pts, int start) {
  out += Op(ops, start, "down", pts[0].x, pts[0].y);
  for (std::size_t i = 1; i < pts.size(); ++i) out += Op(ops, start + static_cast<int>(i), "move", pts[i].x, pts[i].y);
  const int up = start + static_cast<int>(pts.size());
  out += Op(ops, up, "up", pts.back().x, pts.back().y);
  return up;
}

// The solution as a careful person plays it, timed as the autoplay times it but each step up to
// kHandLate frames early or late, never before the last one ended. A tap aimed at a shape drawn
// before follows that shape sideways as far as it was drawn aside (it rests at the height the
// solution taps at).
std::pair<std::string, int> CarefulHand(const std::vector<Action>& actions, std::mt19937& rng, Ops& ops) {
  std::string out;
  int planned = kFirstStep, free = 2;
  std::vector<std::pair<const Stroke*, Copy>> drawn;
  for (const Action& a : actions) {
    if (a.kind == SolutionStep::Kind::Wait) {
      planned += static_cast<int>(std::lround(a.seconds * 60));
      continue;
    }
    const int start = std::max(free + 1, planned + Between(rng, -kHandLate, kHandLate));
    int end = start;
    if (a.kind == SolutionStep::Kind::Tap) {
      float x = a.points[0].x;
      const float y = a.points[0].y;
      float nearest = kTapReach;
      const Copy* aimed = nullptr;
      for (std::size_t i = drawn.size(); i-- > 0;) {  // the newest of equally near shapes
        const float d = DistanceTo(*drawn[i].first, x, y);
        if (d < nearest || (d == nearest && !aimed)) nearest = d, aimed = &drawn[i].second;
      }
      if (aimed) x = aimed->Place({x, y}).x;
      const float miss = kTapMiss * std::sqrt(Uniform(rng, 0, 1)), m = Uniform(rng, 0, 2 * kPi);
      out += Op(ops, start, "down", x + miss * std::cos(m), y + miss * std::sin(m));
      out += Op(ops, start + 1, "up", x + miss * std::cos(m), y + miss * std::sin(m));
      end = start + 1;
      planned += 1 + kAfterTap;
    } else {
      drawn.emplace_back(&a.points, Copy(a.points, rng));
      end = StrokeOps(out, ops, drawn.back().second.points, start);
      planned += static_cast<int>(a.points.size()) + kAfterDraw;
    }
    free = end + 1;
  }
  return {out, free - 1};
}

// ---- random convex shapes in free sky ----

// A convex polygon of 3 to 8 corners on an ellipse 0.3 to 1.2 units across each way, turned at
// random; the corners spread round it, as bunched ones make a sliver the game drops as a line.
Poly ConvexShape(std::mt19937& rng, float cx, float cy) {
  const int k = Between(rng, 3, 8);
  std::vector<float> angles;
  for (int i = 0; i < k; ++i) angles.push_back(Uniform(rng, 0, 2 * kPi));
  std::sort(angles.begin(), angles.end());
  for (int i = 0; i < k; ++i)
    angles[static_cast<std::size_t>(i)] = std::fmod(angles[static_cast<std::size_t>(i)] +
                                                        2 * kPi * static_cast<float>(i) / static_cast<float>(k),
                                                    2 * kPi);
  std::sort(angles.begin(), angles.end());
  const float rx = Uniform(rng, 0.3f, 1.2f), ry = Uniform(rng, 0.3f, 1.2f), turn = Uniform(rng, 0, kPi);
  const float c = std::cos(turn), s = std::sin(turn);
  Poly out;
  for (float a : angles)
    out.push_back({cx + rx * std::cos(a) * c - ry * std::sin(a) * s, cy + rx * std::cos(a) * s + ry * std::sin(a) * c});
  return out;
}

bool InArea(const Poly& poly, float margin = 0.2f) {
  for (const LevelPoint& p : poly)
    if (!(std::abs(p.x) < kAreaX - margin && kAreaBottom + margin < p.y && p.y < kAreaTop - margin)) return false;
  return true;
}

// One try: 1 to 3 random shapes, each in the play area clear (by 0.15) of everything taken and of
// each other, drawn one after another as the autoplay draws.
std::pair<std::string, int> SkyPlay(std::mt19937& rng, const std::vector<Poly>& occupied, Ops& ops) {
  std::vector<Poly> taken;
  for (const Poly& t : occupied) taken.push_back(Grown(t, 0.15f));
  const int count = Between(rng, 1, 3);
  std::string out;
  int frame = kFirstStep, last = kFirstStep;
  for (int n = 0; n < count; ++n) {
    for (int attempt = 0; attempt < 400; ++attempt) {
      const float cx = Uniform(rng, -kAreaX + 0.5f, kAreaX - 0.5f);
      const float cy = Uniform(rng, kAreaBottom + 0.5f, kAreaTop - 0.5f);
      const Poly corners = ConvexShape(rng, cx, cy);
      if (!InArea(corners)) continue;
      bool clear = true;
      for (const Poly& t : taken) clear = clear && !Overlap(corners, t);
      if (!clear) continue;
      const Stroke pts = Finger(Sampled(corners, 0.1f));
      if (pts.size() < 8) continue;
      taken.push_back(Grown(corners, 0.15f));
      last = StrokeOps(out, ops, pts, frame);
      frame = last + kAfterDraw;
      break;
    }
  }
  return {out, last};
}

}  // namespace

std::vector<LevelProver::Probe> LevelProver::ProbesOf(const UserLevel& level) {
  float hold = 0;
  for (const LevelPart& p : level.parts)
    if (p.kind == PartKind::FinishZone) hold = std::max(hold, p.holdSeconds);
  const int after = static_cast<int>(std::lround(hold * 60)) + kEndMargin;
  std::vector<Action> solution;
  for (const SolutionStep& s : level.solution) {
    if (s.kind == SolutionStep::Kind::Wait) solution.push_back({s.kind, {}, s.seconds});
    else if (s.kind == SolutionStep::Kind::Tap) solution.push_back({s.kind, {s.at}, 0});
    else if (!s.outline.empty()) solution.push_back({s.kind, s.outline, 0});
  }
  std::vector<Probe> probes;
  auto add = [&](std::string name, bool mustWin, const std::vector<Action>& actions, unsigned seed) {
    Ops ops;
    auto [script, last] = Script(actions, seed, ops);
    probes.push_back(
        {std::move(name), std::move(ops), mustWin, std::move(script), last + after, seed ? static_cast<int>(seed) : 1});
  };
  add("solution", true, solution, 0);
  for (unsigned seed = 1; seed <= 3; ++seed) add("jitter " + std::to_string(seed), true, solution, seed);
  probes.push_back({"nothing", {}, false, "", kFirstStep + 3600, 1});
  const auto draw = [](Stroke s) { return std::vector<Action>{{SolutionStep::Kind::Draw, std::move(s), 0}}; };
  Stroke line;
  for (int i = 0; i < 85; ++i) line.push_back({-4.2f + 0.1f * static_cast<float>(i), 4.5f});
  add("line high", false, draw(line), 0);
  add("plank high", false, draw(Box(0, 4.5f, 8.6f, 0.35f, 0.2f)), 0);
  add("plank low", false, draw(Box(0, 0.5f, 8.6f, 0.35f, 0.2f)), 0);
  add("blob high", false, draw(Circle(0, 3.8f, 1.55f, 64)), 0);
  add("blob low", false, draw(Circle(0, 0, 1.55f, 64)), 0);
  bool guarded = false;
  std::vector<Action> boxes;
  for (const LevelPart& z : level.parts) {
    if (z.kind != PartKind::FinishZone) continue;
    boxes.push_back({SolutionStep::Kind::Draw, Box(z.x, z.y, 0.6f, 0.6f, 0.1f), 0});
    for (const LevelPart& r : level.parts)
      if (r.kind == PartKind::RedZone && Overlaps(r, z)) guarded = true;
  }
  if (guarded) add("zone boxes", false, boxes, 0);
  // Each step must matter: left out, the rest does not win.
  std::vector<std::size_t> real;
  for (std::size_t i = 0; i < solution.size(); ++i)
    if (solution[i].kind != SolutionStep::Kind::Wait) real.push_back(i);
  if (real.size() > 1)
    for (std::size_t i : real) {
      std::vector<Action> without = solution;
      without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
      add("without " + std::to_string(i + 1), false, without, 0);
    }
  // The shares: a careful hand's copies must mostly win, random shapes in free sky mostly not.
  for (int k = 0; k < kHandTries; ++k) {
    std::mt19937 rng(static_cast<unsigned>(1000 + k));
    Ops ops;
    auto [script, last] = CarefulHand(solution, rng, ops);
    probes.push_back({"careful hand " + std::to_string(k + 1), std::move(ops), true, std::move(script), last + after,
                      k + 1, Share::Hand});
  }
  const std::vector<Poly> occupied = Occupied(level);
  for (int k = 0; k < kSkyTries; ++k) {
    std::mt19937 rng(static_cast<unsigned>(5000 + k));
    Ops ops;
    auto [script, last] = SkyPlay(rng, occupied, ops);
    probes.push_back(
        {"sky " + std::to_string(k + 1), std::move(ops), false, std::move(script), last + after, k + 1, Share::Sky});
  }
  return probes;
}

#ifdef __EMSCRIPTEN__
// The browser has no child processes: a probe's run is a second instance of the game's own
// single-threaded module in a web worker (pelmora-probe.js beside the page), fed the same
// arguments, with the level and the script copied into the worker's own memory file system.
// The compiled module and the resource package are fetched once and handed to every worker.
// When a run ends the worker sends back its exit code and its trace file, which lands at the
// same path here, so the trace is read as on the desktop.
// clang-format off
EM_JS(int, ProbeStartJs, (const char* argsJson, const char* levelPath, const char* scriptPath, const char* tracePath), {
  var P = Module.pelProbes || (Module.pelProbes = {next: 1, runs: {}, kit: null});
  if (!P.kit) {
    var get = function(name) {
      return fetch(name).then(function(r) {
        if (!r.ok) throw new Error(name + ": HTTP " + r.status);
        return r.arrayBuffer();
      });
    };
    P.kit = Promise.all([get("pelmora.wasm").then(function(b) { return WebAssembly.compile(b); }), get("pelmora.data")]);
    P.kit.catch(function() { P.kit = null; });  // the next proof asks again
  }
  var id = P.next++;
  var run = P.runs[id] = {state: 0, rc: -1, reason: "", worker: null};
  var args = JSON.parse(UTF8ToString(argsJson));
  var trace = UTF8ToString(tracePath);
  var fail = function(why) {
    if (run.state) return;
    run.state = 2;
    run.reason = String(why);
    if (run.worker) run.worker.terminate();
  };
  var files;
  try {
    files = [UTF8ToString(levelPath), UTF8ToString(scriptPath)].map(function(path) {
      return {path: path, bytes: FS.readFile(path)};
    });
  } catch (err) {
    fail("its files could not be read: " + err);
    return id;
  }
  P.kit.then(function(kit) {
    if (run.state) return;  // stopped while the kit loaded
    var w = run.worker = new Worker("pelmora-probe.js");
    w.onerror = function(e) { e.preventDefault(); fail("the run crashed: " + (e.message || "an error in the worker")); };
    w.onmessage = function(e) {
      var m = e.data;
      if (run.state) return;
      if (m.failed) return fail(m.failed);
      if (m.trace) {
        try { FS.writeFile(trace, m.trace); } catch (err) { return fail("its trace could not be kept: " + err); }
      }
      run.rc = m.rc;
      run.state = 1;
      w.terminate();
    };
    w.postMessage({args: args, files: files, trace: trace, wasm: kit[0], data: kit[1]});
  }, function(err) { fail("the game's files could not be loaded: " + err); });
  return id;
});

// 0 while the run goes on; 1 ended (*rc its exit code); 2 failed (*reason, to free).
EM_JS(int, ProbeStateJs, (int id, int* rc, char** reason), {
  var run = Module.pelProbes && Module.pelProbes.runs[id];
  if (!run) {
    run = {state: 2, reason: "no such run"};
  }
  if (run.state === 1) HEAP32[rc >> 2] = run.rc;
  if (run.state === 2) {
    var n = lengthBytesUTF8(run.reason) + 1, p = _malloc(n);
    stringToUTF8(run.reason, p, n);
    HEAP32[reason >> 2] = p;
  }
  if (run.state) delete Module.pelProbes.runs[id];
  return run.state;
});

EM_JS(void, ProbeStopJs, (int id), {
  var run = Module.pelProbes && Module.pelProbes.runs[id];
  if (!run) return;
  run.state = 2;
  if (run.worker) run.worker.terminate();
  delete Module.pelProbes.runs[id];
});
// clang-format on
#endif

LevelProver::~LevelProver() {
  for (int pid : pids_)
    if (pid > 0) {
#ifdef __EMSCRIPTEN__
      ProbeStopJs(pid);
#else
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
#endif
    }
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

bool LevelProver::Start(const UserLevel& level, const std::string& gameBinary, int parallel, std::string& error) {
  if (started_) {
    error = "a proof is already running";
    return false;
  }
  if (level.solution.empty()) {
    error = "the level has no solution yet: win it in test-play first";
    return false;
  }
  std::string pattern = (fs::temp_directory_path() / "pelmora-prove-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    error = "no folder for the probes";
    return false;
  }
  folder_ = pattern;
  binary_ = gameBinary;
  name_ = level.name;
  levelFile_ = LevelFile::Write(level);
  parallel_ = std::max(1, parallel);
#ifdef __EMSCRIPTEN__
  // The page's own thread draws the editor: the workers leave it a core.
  parallel_ = std::clamp(EM_ASM_INT({ return navigator.hardwareConcurrency || 2; }) - 1, 1, parallel_);
#endif
  probes_ = ProbesOf(level);
  results_.clear();
  for (const Probe& p : probes_) results_.push_back({p.name, p.mustWin, false, false, {}, p.share});
  pids_.assign(probes_.size(), 0);
  done_ = 0;
  started_ = true;
  Poll();
  return true;
}

void LevelProver::Launch(std::size_t i) {
  const std::string dir = folder_ + "/" + std::to_string(i);
  std::string error;
  pids_[i] = -1;
  const std::string levelPath = UserLevels::PathOf(dir, name_);
  std::error_code ec;
  fs::create_directories(fs::path(levelPath).parent_path(), ec);
  if (!pel::WriteFileWhole(levelPath, levelFile_, error) ||
      !pel::WriteFileWhole(dir + "/probe.script", probes_[i].script, error)) {
    results_[i].error = error;
    ++done_;
    return;
  }
  const std::string frames = std::to_string(probes_[i].frames), seed = std::to_string(probes_[i].seed);
  const std::string level = "user:" + name_, script = dir + "/probe.script", trace = dir + "/probe.trace";
  std::vector<std::string> args = {binary_, "--headless", "--level", level,      "--frames", frames,    "--seed",
                                   seed,    "--data-dir", dir,       "--script", script,     "--trace", trace};
#ifdef __EMSCRIPTEN__
  // The worker's module takes what follows the program's name, as Module.arguments.
  std::string json = "[";
  for (std::size_t k = 1; k < args.size(); ++k) json += (k > 1 ? "," : "") + nlohmann::json(args[k]).dump();
  json += "]";
  pids_[i] = ProbeStartJs(json.c_str(), levelPath.c_str(), script.c_str(), trace.c_str());
#else
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, binary_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    results_[i].error = "the game could not be started: " + std::string(std::strerror(rc));
    ++done_;
    return;
  }
  pids_[i] = pid;
#endif
}

void LevelProver::Reap(std::size_t i, const std::string& failure) {
  pids_[i] = -1;
  ++done_;
  Result& r = results_[i];
  std::ifstream in(folder_ + "/" + std::to_string(i) + "/probe.trace");
  // A run that failed says nothing about the level, whatever its trace holds: it counts as not
  // run, so the proof fails and names it.
  if (!failure.empty()) {
    r.error = failure;
    return;
  }
  if (!in) {
    r.error = "the run left no trace";
    return;
  }
  r.ran = true;
  for (std::string line; std::getline(in, line);)
    if (line.find("\"kind\":\"event\"") != std::string::npos &&
        line.find("\"name\":\"user_level_end\"") != std::string::npos)
      r.won = true;
}

void LevelProver::Poll() {
  if (!started_) return;
  int runningNow = 0;
  for (std::size_t i = 0; i < pids_.size(); ++i) {
    if (pids_[i] <= 0) continue;
#ifdef __EMSCRIPTEN__
    int rc = 0;
    char* reason = nullptr;
    const int state = ProbeStateJs(pids_[i], &rc, &reason);
    if (state == 0) {
      ++runningNow;
      continue;
    }
    std::string failure;
    if (state == 2) failure = reason ? reason : "the run failed";
    else if (rc != 0) failure = "the run ended with exit code " + std::to_string(rc);
    std::free(reason);
    Reap(i, failure);
#else
    int status = 0;
    const pid_t got = waitpid(pids_[i], &status, WNOHANG);
    if (got != pids_[i]) {
      ++runningNow;
      continue;
    }
    std::string failure;
    if (WIFSIGNALED(status))
      failure = "the run crashed (signal " + std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status)) +
                ")";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      failure = "the run ended with exit code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    Reap(i, failure);
#endif
  }
  for (std::size_t i = 0; i < pids_.size() && runningNow < parallel_; ++i)
    if (pids_[i] == 0) {
      Launch(i);
      if (pids_[i] > 0) ++runningNow;
    }
  if (finished() && !logged_) {
    // What each run did, in one line: the desktop's and the browser's proofs of a level compare.
    logged_ = true;
    std::string won, failed;
    for (const Result& r : results_) {
      if (r.won) won += (won.empty() ? "" : ", ") + r.name;
      if (!r.ran) failed += (failed.empty() ? "" : ", ") + r.name;
    }
    pel::Debug::Log("[Prove] '" + name_ + "': " + std::to_string(total()) +
                    " runs; won: " + (won.empty() ? "none" : won) + "; failed: " + (failed.empty() ? "none" : failed));
  }
}

void LevelProver::Wait() {
  while (running()) {
    Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string LevelProver::failure() const {
  for (const Result& r : results_)
    if (!r.ran && !r.error.empty()) return r.name + ": " + r.error;
  return {};
}

float LevelProver::ShareWon(Share share) const {
  int tries = 0, won = 0;
  for (const Result& r : results_) {
    if (r.share != share) continue;
    ++tries;
    won += r.won ? 1 : 0;
  }
  return tries ? static_cast<float>(won) / static_cast<float>(tries) : 0;
}

bool LevelProver::proven() const {
  if (!finished()) return false;
  for (const Result& r : results_)
    if (!r.ran || (r.share == Share::None && r.won != r.mustWin)) return false;
  return ShareWon(Share::Hand) >= kHandShare && ShareWon(Share::Sky) <= kSkyLimit;
}

std::string LevelProver::failedProbe() const {
  // A shortcut that won says most about the level; too many winning sky tries, the first of them;
  // a solution that lost, next; a careful hand that lost too often, its first lost try.
  for (const Result& r : results_)
    if (r.share == Share::None && r.ran && r.won && !r.mustWin) return r.name;
  if (ShareWon(Share::Sky) > kSkyLimit)
    for (const Result& r : results_)
      if (r.share == Share::Sky && r.won) return r.name;
  for (const Result& r : results_)
    if (!r.ran || (r.share == Share::None && r.won != r.mustWin)) return r.name;
  if (ShareWon(Share::Hand) < kHandShare)
    for (const Result& r : results_)
      if (r.share == Share::Hand && !r.won) return r.name;
  return {};
}
