// One whole frame of the game (input, physics, UI events, updates, routines, software rendering
// at 720x1280) in level 1 with 30 drawn shapes at rest and a 31st being drawn, the finger moving
// a sample's spacing every frame so that the stroke grows in each timed frame, reported with the
// share of each phase. The phases are timed by two marker systems that run first and last in
// the frame's physics and render phases; "logic" is the rest of the frame. Yardstick: a bare
// Box2D step of the same bodies and fixtures.
//
// BM_BusyFrameRendering/threads:N times the render phase of that busy frame (the finger moving
// every frame), each figure the median over 30 frames, in one run: the full redraw on one thread
// (damage tracking off, the yardstick) at 720x1280 and at 1440x2560, the damage-tracked frame,
// a frame in which nothing moves, and at 1440x2560 the damage-tracked frame and a redraw of
// every tile on one thread and on N (one frame each in turn, so both see the same stroke). The
// peer: the same picture's primitives drawn with Cairo's image surface (CairoPeer.h), at both
// sizes, against our replay of the same recorded picture, whole, on one thread. N defaults to
// the cores, at most four.
// BM_RestingShapes gives physics and rendering per frame for 50, 100 and 200 resting shapes, and
// the cost of one more shape: the slope between 50 and 200, the fixed cost of the level apart.
//
//   bench_frame_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   bench_frame_bench --benchmark_filter=BusyFrame --benchmark_repetitions=5   # the rendering figures
//   PEL_BENCH_STATS=1 bench_frame_bench --benchmark_filter=BusyFrame   # + the picture's
//       primitives by kind and Cairo's time for each kind, on stderr
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchTypes.h"
#include "BusyLevel.h"
#include "CairoPeer.h"
#include "engine/core/Debug.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/WindowBackend.h"
#include "game/flow/GameEntry.h"
#include "game/flow/Globals.h"
#include "game/shapes/Line.h"

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;

// Phase clock: one system before everything else in a phase and one after everything else.
struct PhaseTimes {
  Clock::time_point physicsStart, physicsEnd, renderStart, renderEnd;
  double physics = 0, render = 0;  // seconds of the last frame
};
PhaseTimes g_phase;

struct PhaseOpen final : pel::FrameSystem {
  int Order() const override { return -1'000'000; }
  void FixedStep(double) override { g_phase.physicsStart = Clock::now(); }
  void Render() override { g_phase.renderStart = Clock::now(); }
};
struct PhaseClose final : pel::FrameSystem {
  int Order() const override { return 1'000'000; }
  void FixedStep(double) override {
    g_phase.physicsEnd = Clock::now();
    g_phase.physics += std::chrono::duration<double>(g_phase.physicsEnd - g_phase.physicsStart).count();
  }
  void Render() override {
    g_phase.renderEnd = Clock::now();
    g_phase.render += std::chrono::duration<double>(g_phase.renderEnd - g_phase.renderStart).count();
  }
};

constexpr int kShapes = 30;

// The outline's next sample in the timed frames (the ink lasts 100 samples, RefillInk gives
// more between measurements).
int g_nextSample = kDrawnSamples;

// The play scene of level 1 with its zones held inert, shapes squares drawn and come to rest
// (30: the benchmark's busy level; more are drawn smaller), and one more held down half drawn,
// at width x height.
std::unique_ptr<pel::Runtime> BuildLevel(int width = 720, int height = 1280, int shapes = kShapes) {
  RegisterBenchTypes();
  pel::Debug::SetConsoleEnabled(false);
  pel::RuntimeOptions o;
  o.screenWidth = width;
  o.screenHeight = height;
  o.dataDir = "/tmp/pelmora-frame-bench";
  auto rt = std::make_unique<pel::Runtime>(o);
  rt->LoadSceneNow(0);
  Globals::Instance()->levelIndex = 0;
  Globals::Instance()->IsCustomsDecision = true;  // no completion while shapes pile up
  rt->LoadSceneNow(1);
  rt->RunFrames(40);
  const bool busyLevel = shapes <= kShapes;
  for (int i = 0; i < shapes; ++i) {
    if (busyLevel) Draw(*rt, Square({-3.6f + 0.8f * static_cast<float>(i % 10), 3.5f}, 0.62f), true);
    else Draw(*rt, Square({-3.75f + 0.5f * static_cast<float>(i % 16), 3.5f}, 0.4f), true);
    rt->RunFrames(busyLevel ? 40 : 25);
  }
  rt->RunFrames(600);
  std::vector<pel::Vec2> circle;
  for (int i = 0; i < kDrawnSamples; ++i) circle.push_back(SpiralSample(i));
  Draw(*rt, circle, false);
  g_nextSample = kDrawnSamples;
  rt->Service<PhaseOpen>();
  rt->Service<PhaseClose>();
  auto backend = std::make_shared<FrameSink>();
  backend->Open(width, height, "bench");
  pel::RenderSystem::Get().SetBackend(backend);
  return rt;
}

// The shape being drawn, and how many points its stroke has.
Line* DrawnLine() {
  auto& lines = Pelmora::GameEntry::Instance()->linesObjects;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (*it && (*it)->activeInHierarchy())
      if (Line* l = (*it)->GetComponent<Line>(); l && l->lineState == LineState::Move_State) return l;
  return nullptr;
}
int DrawnPoints() {
  const Line* l = DrawnLine();
  return l && l->points ? static_cast<int>(l->points->size()) : 0;
}
// A full ink bar again for the stroke being drawn, between measurements (not in a timed frame).
void RefillInk() {
  if (Line* l = DrawnLine()) l->drawingCounter = 10;
}

int LiveShapes() {
  int n = 0;
  for (auto& h : Pelmora::GameEntry::Instance()->linesObjects)
    if (h && h->activeInHierarchy()) ++n;
  return n;
}

void BM_WholeFrame30ShapesOneDrawing(benchmark::State& state) {
  auto rt = BuildLevel();
  RefillInk();
  const int points0 = DrawnPoints();
  double total = 0, physics = 0, render = 0;
  long long frames = 0;
  for (auto _ : state) {
    // The next sample of the spiral: the stroke gains a point in every frame.
    pel::Input::Move(Screen(SpiralSample(g_nextSample++)));
    g_phase.physics = g_phase.render = 0;
    const auto t0 = Clock::now();
    rt->Frame(kDt);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    physics += g_phase.physics;
    render += g_phase.render;
    ++frames;
  }
  const int added = DrawnPoints() - points0;
  if (added < frames) state.SkipWithError("the stroke did not grow in every frame");
  state.counters["points_added"] = added;
  state.counters["shapes"] = LiveShapes();
  state.counters["frame_ms"] = 1000 * total / static_cast<double>(frames);
  state.counters["physics_share"] = physics / total;
  state.counters["render_share"] = render / total;
  state.counters["logic_share"] = (total - physics - render) / total;
}
// Fewer frames than the ink bar holds samples: every timed frame draws.
BENCHMARK(BM_WholeFrame30ShapesOneDrawing)->Unit(benchmark::kMillisecond)->Iterations(90);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Seconds of the render phase per frame (median over frames frames, after three to settle),
// the outline being drawn gaining a sample each frame (busy) or the finger standing still;
// pixels drawn per frame too. With two thread counts the frames take them in turn, a few
// frames each, one figure for each. redrawAll: damage tracking starts again each frame, so
// every tile is redrawn.
struct RenderFigure {
  double seconds = 0, pixels = 0, physics = 0;
};
struct FramePlan {
  bool busy = true;
  bool tracking = true;
  bool redrawAll = false;
  std::vector<int> threads = {1};
};
std::vector<RenderFigure> MeasureFrames(pel::Runtime& rt, int frames, const FramePlan& plan) {
  pel::RenderSystem& rs = pel::RenderSystem::Get();
  RefillInk();
  rs.SetDamageTracking(plan.tracking);
  const std::size_t kinds = plan.threads.size();
  std::vector<std::vector<double>> render(kinds), physics(kinds);
  std::vector<long long> pixels(kinds, 0);
  // Thread counts change every kBlock frames; the first frame of a block, whose caches the
  // other count left behind, is not counted.
  constexpr int kBlock = 6;
  for (int i = 0; static_cast<int>(render[kinds - 1].size()) < frames; ++i) {
    const std::size_t k = kinds > 1 ? static_cast<std::size_t>(i / kBlock) % kinds : 0;
    const bool counted = kinds > 1 ? i % kBlock != 0 : i >= 3;
    rs.SetRasterThreads(plan.threads[k]);
    if (plan.redrawAll) rs.SetDamageTracking(true);
    if (plan.busy) pel::Input::Move(Screen(SpiralSample(g_nextSample++)));
    const long long before = rs.pixelsDrawn();
    g_phase.physics = g_phase.render = 0;
    rt.Frame(kDt);
    if (!counted || static_cast<int>(render[k].size()) >= frames) continue;
    render[k].push_back(g_phase.render), physics[k].push_back(g_phase.physics);
    pixels[k] += rs.pixelsDrawn() - before;
  }
  std::vector<RenderFigure> out;
  for (std::size_t k = 0; k < kinds; ++k)
    out.push_back({Median(render[k]), static_cast<double>(pixels[k]) / frames, Median(physics[k])});
  return out;
}
RenderFigure Measure(pel::Runtime& rt, int frames, const FramePlan& plan) { return MeasureFrames(rt, frames, plan)[0]; }

// Cairo's time for the last frame's picture, and ours replaying it whole on one thread (medians).
struct PeerFigure {
  double cairo = 0, replay = 0;
  std::size_t primitives = 0;
};
PeerFigure MeasurePeer(pel::Runtime& rt, int width, int height) {
  Measure(rt, 1, {});
  const pel::DrawList& list = pel::RenderSystem::Get().lastDrawList();
  CairoPeer peer(width, height);
  peer.Prepare(list);
  pel::Surface ours(width, height);
  list.PrepareTextures();
  std::vector<double> cairo, replay;
  double spent = 0;
  for (int i = -1; i < 30 && (i < 3 || spent < 2.0); ++i) {
    auto t0 = Clock::now();
    peer.Draw(list);
    auto t1 = Clock::now();
    list.Replay(ours);
    auto t2 = Clock::now();
    spent += std::chrono::duration<double>(t2 - t0).count();
    if (i < 0) continue;
    cairo.push_back(std::chrono::duration<double>(t1 - t0).count());
    replay.push_back(std::chrono::duration<double>(t2 - t1).count());
  }
  if (std::getenv("PEL_BENCH_STATS")) {
    int ops[16] = {}, tris = 0, coloredTris = 0, pts = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      ops[static_cast<int>(list[i].op)]++;
      if (list[i].op == pel::DrawListEntry::Op::Triangles) {
        tris += static_cast<int>(list[i].ints.size() / 3);
        if (!list[i].colors.empty()) coloredTris += static_cast<int>(list[i].ints.size() / 3);
      }
      if (list[i].op == pel::DrawListEntry::Op::Polyline) pts += static_cast<int>(list[i].points.size());
    }
    std::fprintf(stderr, "%dx%d\n", width, height);
    for (int k = 0; k < 11; ++k) std::fprintf(stderr, "op %d: %d\n", k, ops[k]);
    std::fprintf(stderr, "tris %d colored %d polyline points %d\n", tris, coloredTris, pts);
    peer.timing = true;
    peer.Draw(list);
    peer.timing = false;
    for (int k = 0; k < 11; ++k) std::fprintf(stderr, "cairo op %d: %.3f ms\n", k, 1000 * peer.opSeconds[k]);
  }
  return {Median(cairo), Median(replay), list.size()};
}

int DefaultThreads() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4); }

void BM_BusyFrameRendering(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto rt = BuildLevel(720, 1280);
    const RenderFigure full = Measure(*rt, 30, {.tracking = false});
    const RenderFigure tracked = Measure(*rt, 30, {.threads = {n}});
    const RenderFigure still = Measure(*rt, 30, {.busy = false, .threads = {n}});
    const PeerFigure peer = MeasurePeer(*rt, 720, 1280);
    rt.reset();

    auto big = BuildLevel(1440, 2560);
    const RenderFigure full1440 = Measure(*big, 30, {.tracking = false});
    const std::vector<RenderFigure> tracked1440 = MeasureFrames(*big, 30, {.threads = {1, n}});
    const std::vector<RenderFigure> redraw1440 = MeasureFrames(*big, 30, {.redrawAll = true, .threads = {1, n}});
    const PeerFigure peer1440 = MeasurePeer(*big, 1440, 2560);
    big.reset();

    state.counters["threads"] = n;
    state.counters["primitives"] = static_cast<double>(peer.primitives);
    state.counters["full_720_ms"] = 1000 * full.seconds;
    state.counters["tracked_720_ms"] = 1000 * tracked.seconds;
    state.counters["tracked_720_pixels"] = tracked.pixels;
    state.counters["still_720_ms"] = 1000 * still.seconds;
    state.counters["still_720_pixels"] = still.pixels;
    state.counters["cairo_720_ms"] = 1000 * peer.cairo;
    state.counters["replay_720_ms"] = 1000 * peer.replay;
    state.counters["full_1440_ms"] = 1000 * full1440.seconds;
    state.counters["cairo_1440_ms"] = 1000 * peer1440.cairo;
    state.counters["tracked_1440_1t_ms"] = 1000 * tracked1440[0].seconds;
    state.counters["tracked_1440_nt_ms"] = 1000 * tracked1440[1].seconds;
    state.counters["tracked_1440_pixels"] = tracked1440[1].pixels;
    state.counters["redraw_1440_1t_ms"] = 1000 * redraw1440[0].seconds;
    state.counters["redraw_1440_nt_ms"] = 1000 * redraw1440[1].seconds;
    state.counters["x_full_cairo_720"] = full.seconds / peer.cairo;                              // at most 0.5
    state.counters["x_full_cairo_1440"] = full1440.seconds / peer1440.cairo;                     // at most 0.5
    state.counters["x_tracked_cairo_720"] = tracked.seconds / peer.cairo;                        // at most 0.1
    state.counters["x_threads_tracked_1440"] = tracked1440[1].seconds / tracked1440[0].seconds;  // at most 0.6
    state.counters["x_threads_redraw_1440"] = redraw1440[1].seconds / redraw1440[0].seconds;
    state.counters["x_tracked_720"] = tracked.seconds / full.seconds;
    state.counters["x_still"] = still.seconds / full.seconds;
    state.counters["x_replay_cairo_720"] = peer.replay / peer.cairo;
  }
}
BENCHMARK(BM_BusyFrameRendering)
    ->ArgName("threads")
    ->Arg(DefaultThreads())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Physics and rendering per frame with n shapes resting and one being drawn (damage tracking
// on), for 50, 100 and 200 shapes; one more shape's cost is the slope from 50 to 200, so the
// level's fixed cost (background, UI, the stroke) is not spread over the shapes.
void BM_RestingShapes(benchmark::State& state) {
  for (auto _ : state) {
    struct Point {
      int shapes;
      double physics, render, renderFull;
    };
    std::vector<Point> points;
    for (int n : {50, 100, 200}) {
      auto rt = BuildLevel(720, 1280, n);
      const RenderFigure tracked = Measure(*rt, 30, {.threads = {DefaultThreads()}});
      const RenderFigure full = Measure(*rt, 30, {.tracking = false});
      points.push_back({LiveShapes(), tracked.physics, tracked.seconds, full.seconds});
      const std::string k = std::to_string(n);
      state.counters["shapes_" + k] = LiveShapes();
      state.counters["physics_" + k + "_ms"] = 1000 * tracked.physics;
      state.counters["render_" + k + "_ms"] = 1000 * tracked.seconds;
      state.counters["render_full_" + k + "_ms"] = 1000 * full.seconds;
    }
    const Point& a = points.front();
    const Point& b = points.back();
    const double more = std::max(1, b.shapes - a.shapes);
    state.counters["per_shape_physics_us"] = 1e6 * (b.physics - a.physics) / more;
    state.counters["per_shape_render_us"] = 1e6 * (b.render - a.render) / more;
    state.counters["per_shape_render_full_us"] = 1e6 * (b.renderFull - a.renderFull) / more;
    state.counters["fixed_ms"] = 1000 * (a.physics + a.render -
                                         a.shapes * ((b.physics + b.render) - (a.physics + a.render)) / more);
  }
}
BENCHMARK(BM_RestingShapes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same bodies and fixtures in a bare Box2D world, stepped as the engine steps them.
void BM_BareBox2DStepSameBodies(benchmark::State& state) {
  auto rt = BuildLevel();
  b2World world(b2Vec2(0, -9.81f));
  int fixtures = 0;
  for (pel::Collider2D* c : rt->FindObjectsOfType<pel::Collider2D>()) {
    if (!c->isActiveAndEnabled()) continue;
    pel::Rigidbody2D* rb = c->attachedRigidbody();
    b2BodyDef def;
    if (rb && rb->bodyType() == pel::RigidbodyType2D::Dynamic) def.type = b2_dynamicBody;
    else if (rb && rb->bodyType() == pel::RigidbodyType2D::Kinematic) def.type = b2_kinematicBody;
    const pel::Transform& t = c->gameObject()->transform();
    def.position.Set(t.position().x, t.position().y);
    def.angle = t.rotation() * pel::kPi / 180;
    b2Body* body = world.CreateBody(&def);
    for (const auto& piece : c->LocalShapes()) {
      b2FixtureDef fd;
      fd.isSensor = c->isTrigger();
      fd.density = c->density();
      fd.friction = c->friction();
      b2PolygonShape poly;
      b2CircleShape circle;
      if (piece.isCircle()) {
        circle.m_p.Set(piece.center.x, piece.center.y);
        circle.m_radius = piece.radius;
        fd.shape = &circle;
      } else {
        std::vector<b2Vec2> v;
        for (pel::Vec2 p : piece.polygon) v.emplace_back(p.x, p.y);
        if (v.size() < 3 || v.size() > b2_maxPolygonVertices) continue;
        poly.Set(v.data(), static_cast<int>(v.size()));
        fd.shape = &poly;
      }
      body->CreateFixture(&fd);
      ++fixtures;
    }
  }
  for (int i = 0; i < 300; ++i) world.Step(static_cast<float>(kDt), 8, 3);
  for (auto _ : state) world.Step(static_cast<float>(kDt), 8, 3);
  state.counters["bodies"] = world.GetBodyCount();
  state.counters["fixtures"] = fixtures;
}
BENCHMARK(BM_BareBox2DStepSameBodies)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
