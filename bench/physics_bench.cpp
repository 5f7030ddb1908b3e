// The engine's physics step (sync of transforms and colliders, the Box2D step, write-back and
// contact messages) for 30 bodies, each a concave 100-point polygon resting in a pile, against
// a bare Box2D step of a world holding the same fixtures in the same state; and the
// triangulation of a 101-point drawn outline. Prints the step ratio (target: at most 1.2).
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/Triangulator.h"

namespace {

constexpr int kBodies = 30;
constexpr float kStep = 1.f / 60;

// A blob with five lobes: concave between them, sampled at n points.
std::vector<pel::Vec2> Blob(int n, float radius) {
  std::vector<pel::Vec2> v;
  for (int i = 0; i < n; ++i) {
    float a = 2 * pel::kPi * i / n;
    float r = radius * (1 + 0.3f * std::sin(5 * a));
    v.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return v;
}

// A drawn stroke closed into an outline: a wobbly cup of n points.
std::vector<pel::Vec2> DrawnOutline(int n) {
  std::vector<pel::Vec2> v;
  for (int i = 0; i < n; ++i) {
    float t = float(i) / n;
    float a = 2 * pel::kPi * t;
    float r = 2 + 0.8f * std::cos(2 * a) + 0.05f * std::sin(37 * a);
    v.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return v;
}

struct Scene {
  std::unique_ptr<pel::Runtime> rt;
  pel::PhysicsWorld* world = nullptr;
};

// A box with floor and walls, 30 blobs dropped into it and left to settle into a pile. Sleep
// is off, so every step works on the whole pile.
Scene MakeScene() {
  pel::Debug::SetConsoleEnabled(false);
  pel::RuntimeOptions o;
  o.resourceRoots = {"/nonexistent"};
  Scene s;
  s.rt = std::make_unique<pel::Runtime>(o);
  auto wall = [&](pel::Vec2 at, pel::Vec2 size) {
    pel::GameObject* g = s.rt->CreateObject("Wall");
    g->transform().SetLocalPosition({at.x, at.y, 0});
    g->AddComponent<pel::BoxCollider2D>()->SetSize(size);
  };
  wall({0, -0.5f}, {14, 1});
  wall({-7.5f, 8}, {1, 18});
  wall({7.5f, 8}, {1, 18});
  std::vector<pel::Vec2> blob = Blob(100, 0.9f);
  for (int i = 0; i < kBodies; ++i) {
    pel::GameObject* g = s.rt->CreateObject("Blob");
    g->transform().SetLocalPosition({-5.f + 2.2f * float(i % 5), 1.5f + 2.2f * float(i / 5), -3});
    g->transform().SetLocalRotation(float(i * 17));
    g->AddComponent<pel::Rigidbody2D>();
    g->AddComponent<pel::PolygonCollider2D>()->SetPath(0, blob);
  }
  s.world = &pel::PhysicsWorld::Get();
  s.world->native().SetAllowSleeping(false);
  s.world->SyncTransforms();  // the fixtures exist from here on
  return s;
}

// A second Box2D world with a copy of every body and fixture of the engine's, made in the
// order the engine made them (bodies as components were enabled, then the static colliders'
// fixtures, then the others), so that both worlds compute the same simulation.
std::unique_ptr<b2World> CopyWorld(b2World& from) {
  auto to = std::make_unique<b2World>(from.GetGravity());
  to->SetAllowSleeping(from.GetAllowSleeping());
  std::vector<b2Body*> order;
  for (b2Body* b = from.GetBodyList(); b; b = b->GetNext()) order.push_back(b);
  std::vector<std::pair<b2Body*, b2Body*>> made;  // original, copy; oldest first
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    b2Body* b = *it;
    b2BodyDef def;
    def.type = b->GetType();
    def.position = b->GetPosition();
    def.angle = b->GetAngle();
    def.linearVelocity = b->GetLinearVelocity();
    def.angularVelocity = b->GetAngularVelocity();
    def.linearDamping = b->GetLinearDamping();
    def.angularDamping = b->GetAngularDamping();
    def.gravityScale = b->GetGravityScale();
    def.fixedRotation = b->IsFixedRotation();
    made.emplace_back(b, to->CreateBody(&def));
  }
  auto copyFixtures = [](b2Body* b, b2Body* nb) {
    std::vector<b2Fixture*> fixtures;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
    for (auto ft = fixtures.rbegin(); ft != fixtures.rend(); ++ft) {
      b2FixtureDef fd;
      fd.shape = (*ft)->GetShape();
      fd.friction = (*ft)->GetFriction();
      fd.restitution = (*ft)->GetRestitution();
      fd.density = (*ft)->GetDensity();
      fd.isSensor = (*ft)->IsSensor();
      nb->CreateFixture(&fd);
    }
    if (b->GetType() == b2_dynamicBody) {
      b2MassData md;
      b->GetMassData(&md);
      nb->SetMassData(&md);
    }
  };
  for (auto& [b, nb] : made)
    if (b->GetType() == b2_staticBody) copyFixtures(b, nb);
  for (auto& [b, nb] : made)
    if (b->GetType() != b2_staticBody) copyFixtures(b, nb);
  return to;
}

// Largest distance between a body of the engine's world and its copy.
float Divergence(b2World& a, b2World& b) {
  float worst = 0;
  for (b2Body *x = a.GetBodyList(), *y = b.GetBodyList(); x && y; x = x->GetNext(), y = y->GetNext())
    worst = std::max(worst, b2Distance(x->GetPosition(), y->GetPosition()));
  return worst;
}

double g_ratio = 0;

// Both worlds start from the same state and are stepped in turns, so that they stay alike and
// a busy machine slows both the same; each step is timed on its own. The reported time is the
// engine's step; "bare_us" is Box2D's, "ratio" the quotient.
void BM_EngineStepVsBareBox2D30ConcaveBodies(benchmark::State& state) {
  Scene s = MakeScene();
  std::unique_ptr<b2World> bare = CopyWorld(s.world->native());
  int fixtures = 0;
  for (b2Body* b = s.world->native().GetBodyList(); b; b = b->GetNext())
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
  // Into a settled pile, both worlds side by side.
  for (int i = 0; i < 240; ++i) {
    s.world->FixedStep(kStep);
    bare->Step(kStep, s.world->velocityIterations(), s.world->positionIterations());
  }
  using Clock = std::chrono::steady_clock;
  double engineSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    s.world->FixedStep(kStep);
    auto t1 = Clock::now();
    bare->Step(kStep, s.world->velocityIterations(), s.world->positionIterations());
    auto t2 = Clock::now();
    double e = std::chrono::duration<double>(t1 - t0).count();
    engineSeconds += e;
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(e);
  }
  const double n = double(state.iterations());
  g_ratio = bareSeconds > 0 ? engineSeconds / bareSeconds : 0;
  state.counters["bare_us"] = bareSeconds / n * 1e6;
  state.counters["ratio"] = g_ratio;
  state.counters["fixtures"] = fixtures;
  state.counters["touching_pairs"] = double(s.world->touchingPairCount());
  state.counters["divergence"] = Divergence(s.world->native(), *bare);
}
BENCHMARK(BM_EngineStepVsBareBox2D30ConcaveBodies)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_Triangulate101PointOutline(benchmark::State& state) {
  std::vector<pel::Vec2> outline = DrawnOutline(101);
  for (auto _ : state) benchmark::DoNotOptimize(pel::Triangulator::Triangulate(outline));
}
BENCHMARK(BM_Triangulate101PointOutline);

void BM_ConvexPieces101PointOutline(benchmark::State& state) {
  std::vector<pel::Vec2> outline = DrawnOutline(101);
  for (auto _ : state) benchmark::DoNotOptimize(pel::Triangulator::ConvexPieces(outline, 8));
  state.counters["pieces"] = double(pel::Triangulator::ConvexPieces(outline, 8).size());
}
BENCHMARK(BM_ConvexPieces101PointOutline);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_ratio > 0) std::printf("engine step / bare Box2D step: %.3f (target: at most 1.2)\n", g_ratio);
  return 0;
}
