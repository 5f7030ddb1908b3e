// One tick of the timer service over 10,000 live timers: the cost per timer, and the heap
// allocations made during the ticks (target: none), counted by the replaced global operator
// new below. The yardstick is a bare loop over the same number of plain records that do the
// same arithmetic and make the same calls through std::function. Measured on the development
// machine (release): 0 allocations per tick, about 9 ns per timer against 2.5 ns for the bare
// loop; the difference is the reference counts that keep a timer and its callbacks alive while
// a callback may remove them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "services/TimeManager.h"

namespace {
std::atomic<long long> g_allocations{0};
std::atomic<bool> g_counting{false};

void* Allocate(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kTimers = 10000;

struct Sink {
  long long fired = 0;
  float progress = 0;
  void Fire() { ++fired; }
  void Progress(float t) { progress += t; }
};

pel::RuntimeOptions QuietOptions() {
  pel::Debug::SetConsoleEnabled(false);
  pel::RuntimeOptions o;
  o.resourceRoots = {"/nonexistent"};
  return o;
}

// A realistic mix: a quarter report progress every tick, a quarter have an interval callback,
// a tenth repeat every tick, the rest wait.
void Fill(TimeManager& tm, Sink& sink) {
  for (int i = 0; i < kTimers; ++i) {
    const Handler<> fire(&sink, &Sink::Fire);
    if (i % 10 == 0) tm.doLoop(0, fire);
    else if (i % 4 == 1) tm.doLoop(1e9f, fire, Handler<float>(&sink, &Sink::Progress));
    else if (i % 4 == 2) tm.doLoop(1e9f, fire, Handler<>(&sink, &Sink::Fire), 0.5f);
    else tm.doOnce(1e9f, fire);
  }
}

void BM_TimerTick10k(benchmark::State& state) {
  pel::Runtime rt(QuietOptions());
  TimeManager::Init();
  TimeManager& tm = *TimeManager::instance();
  Sink sink;
  Fill(tm, sink);
  tm.AdvanceTime(1.0f / 60);  // warm
  g_allocations = 0;
  g_counting = true;
  for (auto _ : state) tm.AdvanceTime(1.0f / 60);
  g_counting = false;
  const long long allocations = g_allocations.load();
  benchmark::DoNotOptimize(sink.fired);
  state.SetItemsProcessed(state.iterations() * kTimers);  // items/s: timers visited per second
  state.counters["allocs_per_tick"] = benchmark::Counter(static_cast<double>(allocations) /
                                                         static_cast<double>(state.iterations()));
  // Seconds per timer and tick.
  state.counters["per_timer"] = benchmark::Counter(kTimers, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
  if (tm.TimerCount() != static_cast<std::size_t>(kTimers)) state.SkipWithError("timers were lost");
  if (allocations != 0) state.SkipWithError("a tick allocated on the heap");
}
BENCHMARK(BM_TimerTick10k);

// The yardstick: the same per-timer work over plain records.
struct Plain {
  float delay, deltaTimer = 0, intervalDelay = 0, intervalTimer = 0;
  bool repeat;
  std::function<void()> method, interval;
  std::function<void(float)> frame;
};

void BM_BareTimerLoop10k(benchmark::State& state) {
  Sink sink;
  std::vector<Plain> all;
  all.reserve(kTimers);
  for (int i = 0; i < kTimers; ++i) {
    Plain p{i % 10 == 0 ? 0.0f : 1e9f, 0, 0, 0, i % 4 != 3 || i % 10 == 0, [&sink] { sink.Fire(); }, {}, {}};
    if (i % 10 != 0 && i % 4 == 1) p.frame = [&sink](float t) { sink.Progress(t); };
    if (i % 10 != 0 && i % 4 == 2) {
      p.interval = [&sink] { sink.Fire(); };
      p.intervalDelay = 0.5f;
    }
    all.push_back(std::move(p));
  }
  const float dt = 1.0f / 60;
  for (auto _ : state) {
    for (Plain& p : all) {
      p.deltaTimer += dt;
      p.intervalTimer += dt;
      if (p.frame) p.frame(p.deltaTimer);
      if (p.interval && p.intervalTimer >= p.intervalDelay) {
        p.intervalTimer = 0;
        p.interval();
      }
      if (p.deltaTimer < p.delay) continue;
      p.method();
      p.deltaTimer = p.intervalTimer = 0;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTimers);
  state.counters["per_timer"] = benchmark::Counter(kTimers, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareTimerLoop10k);

}  // namespace

BENCHMARK_MAIN();
