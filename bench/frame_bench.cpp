// One whole frame of the game (input, physics, UI events, updates, routines, software rendering
// at 720x1280) in level 1 with 30 drawn shapes at rest and a 31st being drawn, reported as the
// median over repetitions, with the share of each phase. The phases are timed by two marker
// systems that run first and last in the frame's physics and render phases; "logic" is the
// rest of the frame. Yardstick: a bare Box2D step of the same bodies and fixtures.
//
//   bench_frame_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchTypes.h"
#include "engine/core/Debug.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/HeadlessWindowBackend.h"
#include "engine/render/RenderSystem.h"
#include "game/flow/Globals.h"
#include "game/flow/GameEntry.h"
#include "game/shapes/Line.h"

namespace {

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
constexpr double kDt = 1.0 / 60.0;

pel::Vec2 Screen(pel::Vec2 world) { return pel::Camera::main()->WorldToScreenPoint(world); }

// A square outline of 16 finger samples around c.
std::vector<pel::Vec2> Square(pel::Vec2 c, float s) {
  std::vector<pel::Vec2> pts;
  const pel::Vec2 k[4] = {{c.x - s / 2, c.y + s / 2}, {c.x + s / 2, c.y + s / 2}, {c.x + s / 2, c.y - s / 2},
                          {c.x - s / 2, c.y - s / 2}};
  for (int e = 0; e < 4; ++e)
    for (int i = 0; i < 4; ++i) {
      const float t = static_cast<float>(i) / 4;
      pts.push_back({k[e].x + (k[(e + 1) % 4].x - k[e].x) * t, k[e].y + (k[(e + 1) % 4].y - k[e].y) * t});
    }
  return pts;
}

void Draw(pel::Runtime& rt, const std::vector<pel::Vec2>& pts, bool release) {
  pel::Input::Press(Screen(pts.front()));
  rt.Frame(kDt);
  for (std::size_t i = 1; i < pts.size(); ++i) {
    pel::Input::Move(Screen(pts[i]));
    rt.Frame(kDt);
  }
  if (release) {
    pel::Input::Release(Screen(pts.back()));
    rt.Frame(kDt);
  }
}

// The play scene of level 1 with its zones held inert, 30 shapes drawn and come to rest, and a
// 31st held down half drawn.
std::unique_ptr<pel::Runtime> BuildLevel() {
  RegisterBenchTypes();
  pel::Debug::SetConsoleEnabled(false);
  pel::RuntimeOptions o;
  o.screenWidth = 720;
  o.screenHeight = 1280;
  o.dataDir = "/tmp/pelmora-frame-bench";
  auto rt = std::make_unique<pel::Runtime>(o);
  rt->LoadSceneNow(0);
  Globals::Instance()->levelIndex = 0;
  Globals::Instance()->IsCustomsDecision = true;  // no completion while shapes pile up
  rt->LoadSceneNow(1);
  rt->RunFrames(40);
  for (int i = 0; i < kShapes; ++i) {
    Draw(*rt, Square({-3.6f + 0.8f * static_cast<float>(i % 10), 3.5f}, 0.62f), true);
    rt->RunFrames(40);
  }
  rt->RunFrames(600);
  std::vector<pel::Vec2> circle;
  for (int i = 0; i < 40; ++i) {
    const float a = 2 * pel::kPi * static_cast<float>(i) / 40;
    circle.push_back({0.9f * std::cos(a), 4.0f + 0.9f * std::sin(a)});
  }
  Draw(*rt, circle, false);
  rt->Service<PhaseOpen>();
  rt->Service<PhaseClose>();
  auto backend = std::make_shared<pel::HeadlessWindowBackend>(true);
  backend->Open(720, 1280, "bench");
  pel::RenderSystem::Get().SetBackend(backend);
  return rt;
}

int LiveShapes() {
  int n = 0;
  for (auto& h : Pelmora::GameEntry::Instance()->linesObjects)
    if (h && h->activeInHierarchy()) ++n;
  return n;
}

void BM_WholeFrame30ShapesOneDrawing(benchmark::State& state) {
  auto rt = BuildLevel();
  double total = 0, physics = 0, render = 0;
  long long frames = 0;
  int jitter = 0;
  for (auto _ : state) {
    // The finger keeps moving by less than a sample's spacing: the shape stays in the drawing.
    pel::Input::Move(Screen({0.9f + (jitter++ % 2 ? 0.02f : 0.0f), 4.0f}));
    g_phase.physics = g_phase.render = 0;
    const auto t0 = Clock::now();
    rt->Frame(kDt);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    physics += g_phase.physics;
    render += g_phase.render;
    ++frames;
  }
  state.counters["shapes"] = LiveShapes();
  state.counters["frame_ms"] = 1000 * total / static_cast<double>(frames);
  state.counters["physics_share"] = physics / total;
  state.counters["render_share"] = render / total;
  state.counters["logic_share"] = (total - physics - render) / total;
}
BENCHMARK(BM_WholeFrame30ShapesOneDrawing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
