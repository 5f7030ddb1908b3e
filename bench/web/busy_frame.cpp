// The busy frame of bench/frame_bench.cpp (level 1 at 720x1280, 30 drawn shapes at rest and a
// 31st being drawn, the outline gaining a sample each frame) as a plain program, so the same
// frame can be timed in a browser page, where Google Benchmark is not built, and natively as
// its yardstick. Prints one JSON line: the median whole-frame and render-phase milliseconds
// over 120 frames, with the rasterizer on one thread (the page without threads) and, natively,
// also with the default threads.
//   bench_web_busy_frame                    the desktop figures
//   (the browser: scripts/web-bench, which serves the page built beside the game)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../BenchTypes.h"
#include "../BusyLevel.h"
#include "engine/core/Debug.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/WindowBackend.h"
#include "game/flow/GameEntry.h"
#include "game/flow/Globals.h"

#ifdef __EMSCRIPTEN__
#include <cstdlib>
#endif

namespace {

using namespace bench;
using Clock = std::chrono::steady_clock;
double g_renderStart = 0, g_render = 0;

double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

struct RenderOpen final : pel::FrameSystem {
  int Order() const override { return -1'000'000; }
  void Render() override { g_renderStart = Now(); }
};
struct RenderClose final : pel::FrameSystem {
  int Order() const override { return 1'000'000; }
  void Render() override { g_render = Now() - g_renderStart; }
};

struct Figure {
  double frameMs = 0, renderMs = 0, pixels = 0;  // medians; pixels drawn per frame
  double meanFrameMs = 0;                        // the mean, less coarse where the clock is (a page's is 0.1 ms)
  int shapes = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Figure Measure(int rasterThreads, bool damageTracking) {
  pel::RuntimeOptions o;
  o.screenWidth = 720;
  o.screenHeight = 1280;
  o.dataDir = "/tmp/pelmora-busy-frame";
  auto rt = std::make_unique<pel::Runtime>(o);
  rt->LoadSceneNow(0);
  Globals::Instance()->levelIndex = 0;
  Globals::Instance()->IsCustomsDecision = true;  // no completion while shapes pile up
  rt->LoadSceneNow(1);
  rt->RunFrames(40);
  for (int i = 0; i < 30; ++i) {
    Draw(*rt, Square({-3.6f + 0.8f * static_cast<float>(i % 10), 3.5f}, 0.62f), true);
    rt->RunFrames(40);
  }
  rt->RunFrames(600);
  std::vector<pel::Vec2> circle;
  for (int i = 0; i < 20; ++i) circle.push_back(SpiralSample(i));
  Draw(*rt, circle, false);
  rt->Service<RenderOpen>();
  rt->Service<RenderClose>();
  auto backend = std::make_shared<FrameSink>();
  backend->Open(720, 1280, "bench");
  pel::RenderSystem::Get().SetBackend(backend);
  pel::RenderSystem::Get().SetRasterThreads(rasterThreads);
  pel::RenderSystem::Get().SetDamageTracking(damageTracking);
  std::vector<double> frame, render;
  int sample = 20;
  long long pixels0 = 0;
  for (int i = -5; i < 120; ++i) {
    if (i == 0) pixels0 = pel::RenderSystem::Get().pixelsDrawn();
    pel::Input::Move(Screen(SpiralSample(sample++)));
    const double t0 = Now();
    rt->Frame(kDt);
    if (i >= 0) frame.push_back(1000 * (Now() - t0)), render.push_back(1000 * g_render);
  }
  int shapes = 0;
  for (auto& h : Pelmora::GameEntry::Instance()->linesObjects)
    if (h && h->activeInHierarchy()) ++shapes;
  double sum = 0;
  for (double f : frame) sum += f;
  return {Median(frame), Median(render), (pel::RenderSystem::Get().pixelsDrawn() - pixels0) / 120.0,
          sum / static_cast<double>(frame.size()), shapes};
}

}  // namespace

int main() {
  RegisterBenchTypes();
  pel::Debug::SetConsoleEnabled(false);
#ifdef __EMSCRIPTEN__
  setenv("PELMORA_RESOURCES", "/resources", 0);
#endif
  // Damage tracking on (what the game does) and off (every pixel of every frame drawn).
  auto print = [](const char* name, const Figure& f) {
    std::printf(",\"%s\":{\"frame_ms\":%.3f,\"mean_frame_ms\":%.3f,\"render_ms\":%.3f,\"pixels\":%.0f}", name,
                f.frameMs, f.meanFrameMs, f.renderMs, f.pixels);
  };
  const Figure damage = Measure(1, true);
  std::printf("{\"bench\":\"busy_frame\",\"size\":\"720x1280\",\"shapes\":%d", damage.shapes);
  print("one_thread", damage);
  print("one_thread_full_redraw", Measure(1, false));
#ifndef __EMSCRIPTEN__
  print("default_threads", Measure(0, true));
  print("default_threads_full_redraw", Measure(0, false));
#endif
  std::printf("}\n");
  return 0;
}
