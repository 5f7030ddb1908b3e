// Per-frame cost of the engine's Update dispatch against a bare loop of virtual calls over the
// same objects, and the cost of instantiating a 20-object template.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"

namespace {

// Does a single float addition per update, so little that the time measured is mostly the cost of
// reaching Update.
class Spinner : public pel::Component {
 public:
  float angle = 0;
  void Update() override { angle += 0.5f; }
};

pel::RuntimeOptions QuietOptions() {
  // Callers pass this function's result to the Runtime constructor, so the console is already off
  // when the runtime is built.
  pel::Debug::SetConsoleEnabled(false);
  pel::RuntimeOptions o;
  o.resourceRoots = {"/nonexistent"};
  return o;
}

void BM_FrameUpdateDispatch10k(benchmark::State& state) {
  pel::Runtime rt(QuietOptions());
  for (int i = 0; i < 10000; ++i) rt.CreateObject("o")->AddComponent<Spinner>();
  // This frame runs before the timed loop, so one-off start work is not averaged into the results.
  rt.Frame(1.0 / 60);  // everything started
  for (auto _ : state) rt.Frame(1.0 / 60);
  // Counts one item per component, so the rate is component updates per second and compares
  // directly with the bare loop's.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameUpdateDispatch10k);

// The yardstick: the same components, called through a plain vector of base pointers.
void BM_BareVirtualLoop10k(benchmark::State& state) {
  pel::Runtime rt(QuietOptions());
  std::vector<pel::Component*> all;
  for (int i = 0; i < 10000; ++i) all.push_back(rt.CreateObject("o")->AddComponent<Spinner>());
  for (auto _ : state) {
    for (pel::Component* c : all) c->Update();
    // Makes the compiler assume memory is read here, so it has to store the angles on each pass
    // and cannot merge passes.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_BareVirtualLoop10k);

const char* kTwentyObjects = R"({
  "name": "Rack", "components": [{"type": "Spinner"}],
  "children": [
    {"name": "A", "components": [{"type": "Spinner"}], "children": [{"name": "A1"}, {"name": "A2"}, {"name": "A3"}]},
    {"name": "B", "components": [{"type": "Spinner"}], "children": [{"name": "B1"}, {"name": "B2"}, {"name": "B3"}]},
    {"name": "C", "components": [{"type": "Spinner"}], "children": [{"name": "C1"}, {"name": "C2"}, {"name": "C3"}]},
    {"name": "D", "components": [{"type": "Spinner"}], "children": [{"name": "D1"}, {"name": "D2"}, {"name": "D3"}]},
    {"name": "E", "children": [{"name": "E1"}, {"name": "E2"}, {"name": "E3"}]}
  ]})";

void BM_Instantiate20ObjectTemplate(benchmark::State& state) {
  // Comes before the template is read and instantiated, because the JSON names its component type
  // by this string.
  pel::ComponentRegistry::Get().Register<Spinner>("Spinner");
  pel::Runtime rt(QuietOptions());
  auto tpl = pel::Template::FromText(kTwentyObjects, "Bench.json", false);
  int made = 0;
  for (auto _ : state) {
    pel::GameObject* o = rt.Instantiate(*tpl);
    benchmark::DoNotOptimize(o);
    // At copies 256, 512 and so on, the pile is cleared with the clock stopped. Live copies
    // therefore do not grow with the iteration count, and the clearing is not charged to
    // Instantiate.
    if (++made % 256 == 0) {
      state.PauseTiming();
      rt.Frame(0);  // let the runtime discard the copies now and then
      for (pel::GameObject* r : rt.RootObjects()) rt.Destroy(r);
      rt.Frame(0);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Instantiate20ObjectTemplate);

}  // namespace

BENCHMARK_MAIN();
