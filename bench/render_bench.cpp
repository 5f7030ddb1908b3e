// Software rendering of a 720x1280 frame with 30 filled concave 100-point polygons (the drawn
// shapes of a busy level), reported as the median of repeated runs. Yardsticks: clearing the
// same frame (the cost of touching every pixel once), and the same outlines filled straight on
// a surface without the scene (what the renderers add on top of the rasterizer).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Surface.h"

namespace {

constexpr int kBodies = 30;
constexpr int kPoints = 100;

pel::RuntimeOptions QuietOptions() {
  pel::Debug::SetConsoleEnabled(false);
  pel::RuntimeOptions o;
  o.resourceRoots = {"/nonexistent"};
  o.screenWidth = 720;
  o.screenHeight = 1280;
  return o;
}

// A star-like concave outline: radius alternating between two values around the circle.
std::vector<pel::Vec2> Outline(float radius) {
  std::vector<pel::Vec2> pts;
  for (int i = 0; i < kPoints; ++i) {
    float a = 2 * pel::kPi * static_cast<float>(i) / kPoints;
    float r = radius * (i % 2 ? 0.7f : 1.0f) * (1 + 0.15f * std::sin(3 * a));
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return pts;
}

pel::Vec2 PlaceOf(int i) {
  return {-3.2f + 1.6f * static_cast<float>(i % 5), -5.5f + 1.9f * static_cast<float>(i / 5)};
}

pel::Color ColorOf(int i) { return pel::Color::HSVToRGB(static_cast<float>(i) / kBodies, 0.55f, 0.95f); }

void BuildScene(pel::Runtime& rt) {
  pel::GameObject* cam = rt.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0, 0, -10});
  cam->AddComponent<pel::Camera>()->orthographicSize = 7;
  for (int i = 0; i < kBodies; ++i) {
    pel::GameObject* o = rt.CreateObject("Body");
    pel::Vec2 at = PlaceOf(i);
    o->transform().SetPosition({at.x, at.y, 0});
    o->transform().SetLocalRotation(static_cast<float>(i) * 17);
    auto mesh = std::make_shared<pel::Mesh>();
    mesh->vertices.push_back({0, 0, 0});
    for (pel::Vec2 p : Outline(0.75f)) mesh->vertices.push_back({p.x, p.y, 0});
    for (int k = 0; k < kPoints; ++k) mesh->triangles.insert(mesh->triangles.end(), {0, 1 + k, 1 + (k + 1) % kPoints});
    o->AddComponent<pel::MeshFilter>()->SetMesh(mesh);
    o->AddComponent<pel::MeshRenderer>()->SetSharedMaterial(std::make_shared<pel::Material>(ColorOf(i)));
  }
}

void BM_RenderFrame30Polygons(benchmark::State& state) {
  pel::Runtime rt(QuietOptions());
  BuildScene(rt);
  rt.Frame(1.0 / 60);
  auto& rs = pel::RenderSystem::Get();
  for (auto _ : state) {
    rs.RenderFrame();
    benchmark::DoNotOptimize(rs.frame().data());
  }
  state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_RenderFrame30Polygons)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The outlines alone, filled straight onto a cleared surface at the same places and scale.
void BM_RawFill30Outlines(benchmark::State& state) {
  pel::Surface s(720, 1280);
  const float ppu = 1280.0f / 14;
  std::vector<std::vector<pel::Vec2>> outlines;
  for (int i = 0; i < kBodies; ++i) {
    pel::Vec2 at = PlaceOf(i);
    float rot = static_cast<float>(i) * 17 * pel::kDeg2Rad, c = std::cos(rot), sn = std::sin(rot);
    std::vector<pel::Vec2> px;
    for (pel::Vec2 p : Outline(0.75f)) {
      pel::Vec2 w{at.x + p.x * c - p.y * sn, at.y + p.x * sn + p.y * c};
      px.push_back({360 + w.x * ppu, 640 - w.y * ppu});
    }
    outlines.push_back(std::move(px));
  }
  for (auto _ : state) {
    s.Clear({0.19f, 0.30f, 0.47f, 1});
    for (int i = 0; i < kBodies; ++i) s.FillPolygon(outlines[i], pel::Paint::Solid(ColorOf(i)));
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_RawFill30Outlines)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// A world background: a full-frame quad whose vertex colours make a vertical gradient.
void BM_GradientBackgroundQuad(benchmark::State& state) {
  pel::Surface s(720, 1280);
  const pel::Vec2 quad[4] = {{0, 0}, {720, 0}, {720, 1280}, {0, 1280}};
  const int tris[6] = {0, 1, 2, 0, 2, 3};
  const pel::Color colors[4] = {{0.5f, 0.8f, 1, 1}, {0.5f, 0.8f, 1, 1}, {0.9f, 0.95f, 1, 1}, {0.9f, 0.95f, 1, 1}};
  for (auto _ : state) {
    s.FillTriangles(quad, tris, pel::Paint::Solid({1, 1, 1, 1}), colors);
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_GradientBackgroundQuad)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ClearFrame(benchmark::State& state) {
  pel::Surface s(720, 1280);
  for (auto _ : state) {
    s.Clear({0.19f, 0.30f, 0.47f, 1});
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_ClearFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
