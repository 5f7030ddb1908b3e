#include "engine/render/RasterWorkers.h"

#include <algorithm>
#include <chrono>

namespace pel {
namespace {

using Clock = std::chrono::steady_clock;

// A helper that drew its bands waits this long for the picture's next Run (the bands that wait
// for the strokes' outlines follow within microseconds); after Warm, which comes at the frame's
// start, long enough for a busy frame's input, physics and scripts and for a big picture to be
// recorded and compared with the one before.
constexpr long long kAfterRunNs = 30'000;
constexpr long long kWarmNs = 500'000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#else
  std::this_thread::yield();
#endif
}

// Spins until done() or spinNs have passed; true when done() held.
template <class Done>
bool SpinFor(long long spinNs, Done done) {
  if (done()) return true;
  const auto until = Clock::now() + std::chrono::nanoseconds(spinNs);
  for (int i = 1;; ++i) {
    Pause();
    if (done()) return true;
    if ((i & 63) == 0 && Clock::now() >= until) return false;
  }
}

}  // namespace

void RasterWorkers::Relax() { Pause(); }

RasterWorkers::RasterWorkers(int maxThreads) : maxThreads_(std::max(0, maxThreads)) {}

RasterWorkers::~RasterWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true);
    for (auto& s : slots_) s->wake.notify_one();
  }
  for (auto& s : slots_) s->thread.join();
}

void RasterWorkers::Work(std::uint32_t round) {
  inflight_.fetch_add(1, std::memory_order_acq_rel);
  for (;;) {
    std::uint64_t st = state_.load(std::memory_order_acquire);
    int index = -1;
    while (static_cast<std::uint32_t>(st >> 32) == round && (st & 0xffff) < ((st >> 16) & 0xffff)) {
      if (state_.compare_exchange_weak(st, st + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
        index = static_cast<int>(st & 0xffff);
        break;
      }
    }
    if (index < 0) break;
    (*fn_)(index);
  }
  inflight_.fetch_sub(1, std::memory_order_acq_rel);
}

bool RasterWorkers::Await(Slot& slot, unsigned long long seen, long long spinNs) {
  auto ready = [&] { return slot.go.load(std::memory_order_acquire) != seen || stopping_.load(); };
  unsigned long long warm = slot.warm.load(std::memory_order_relaxed);
  for (;;) {
    if (SpinFor(spinNs, ready)) return !stopping_.load();
    std::unique_lock lock(mutex_);
    slot.sleeping = true;
    slot.wake.wait(lock, [&] { return ready() || slot.warm.load(std::memory_order_relaxed) != warm; });
    slot.sleeping = false;
    if (ready()) return !stopping_.load();
    warm = slot.warm.load(std::memory_order_relaxed);
    spinNs = kWarmNs;
  }
}

void RasterWorkers::Loop(Slot& slot) {
  unsigned long long seen = 0;
  long long spinNs = 0;
  for (;;) {
    if (!Await(slot, seen, spinNs)) return;
    seen = slot.go.load(std::memory_order_acquire);
    Work(static_cast<std::uint32_t>(seen));
    spinNs = kAfterRunNs;
  }
}

void RasterWorkers::Warm(int threads) {
  const int n = std::min(started(), threads > 0 ? threads - 1 : started());
  if (n <= 0) return;
  std::lock_guard lock(mutex_);
  for (int i = 0; i < n; ++i) {
    Slot& s = *slots_[static_cast<std::size_t>(i)];
    s.warm.fetch_add(1, std::memory_order_relaxed);
    if (s.sleeping) s.wake.notify_one();
  }
}

void RasterWorkers::Run(int count, const std::function<void(int)>& fn, int threads) { Run(count, fn, threads, {}); }

void RasterWorkers::Run(int count, const std::function<void(int)>& fn, int threads,
                        const std::function<void()>& first) {
  const std::function<void()>* firstCall = first ? &first : nullptr;
  const int helpers = std::min({maxThreads_, count - (firstCall ? 0 : 1), threads > 0 ? threads - 1 : maxThreads_});
  if (count <= 0 || helpers <= 0) {
    if (firstCall) first();
    for (int i = 0; i < count; ++i) fn(i);
    return;
  }
  // The index count has 16 bits in the state: more indexes go in rounds of that many.
  constexpr int kMaxRound = 0xffff;
  for (int from = 0; from < count; from += kMaxRound) {
    const int n = std::min(kMaxRound, count - from);
    const std::function<void()>* once = from == 0 ? firstCall : nullptr;
    if (from == 0 && n == count) {
      RunRound(n, fn, helpers, once);
    } else {
      const std::function<void(int)> part = [&](int i) { fn(from + i); };
      RunRound(n, part, helpers, once);
    }
  }
}

void RasterWorkers::RunRound(int count, const std::function<void(int)>& fn, int helpers,
                             const std::function<void()>* first) {
  // No helper is inside a call of the round before (Run waited for them) and none can take an
  // index of this one before state_ names it, so fn_ is theirs to read once they have taken one.
  fn_ = &fn;
  ++round_;
  state_.store((static_cast<std::uint64_t>(round_) << 32) | (static_cast<std::uint64_t>(count) << 16),
               std::memory_order_release);
  {
    std::lock_guard lock(mutex_);
    while (static_cast<int>(slots_.size()) < helpers) {
      slots_.push_back(std::make_unique<Slot>());
      Slot& s = *slots_.back();
      s.thread = std::thread([this, &s] { Loop(s); });
    }
    for (int i = 0; i < helpers; ++i) {
      Slot& s = *slots_[static_cast<std::size_t>(i)];
      s.go.store(round_, std::memory_order_release);
      // A helper between its spin and its sleep checks go under the lock, so it cannot miss it.
      if (s.sleeping) s.wake.notify_one();
    }
  }
  if (first) (*first)();
  Work(round_);
  // Every index is taken once Work returns: wait for the helpers still in a call, which is at
  // most one band each (a helper that wakes later takes nothing).
  for (int i = 1; inflight_.load(std::memory_order_acquire) != 0; ++i) {
    if (i % 4096 == 0) std::this_thread::yield();
    else Pause();
  }
  fn_ = nullptr;
}

}  // namespace pel
