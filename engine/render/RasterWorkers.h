#pragma once
// Threads that draw the bands of one picture together with the thread that asks. Run hands
// out the band indexes and returns when all are drawn. Waking a sleeping thread costs tens of
// microseconds, as much as a busy frame's bands take, so a thread spins a little while for the
// next Run before it goes to sleep (after a Run, long enough for the one that follows in the
// same picture; after Warm, for the picture about to be recorded). The caller waits only for bands
// that helpers have begun, never for a helper that has not woken yet: the caller draws what
// nobody took. A still picture costs them nothing: past the spin they sleep on a condition
// variable. The threads are started on the first Run that needs them and only
// as many as that Run has bands for.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pel {

class RasterWorkers {
 public:
  // At most maxThreads threads besides the caller of Run.
  explicit RasterWorkers(int maxThreads);
  ~RasterWorkers();
  RasterWorkers(const RasterWorkers&) = delete;
  RasterWorkers& operator=(const RasterWorkers&) = delete;

  // Calls fn(i) once for each i in [0, count), on the calling thread and at most threads - 1
  // helpers (0: all of them); returns when every call has returned.
  void Run(int count, const std::function<void(int)>& fn, int threads = 0);
  // Run, with first called on the calling thread (after the helpers are told, before it takes
  // any index): work that must stay on that thread, such as what allocates memory the thread
  // frees later (freeing what another thread allocated costs more).
  void Run(int count, const std::function<void(int)>& fn, int threads, const std::function<void()>& first);
  // Tells up to threads - 1 started helpers that a Run is coming soon: they wait for it
  // spinning, for a bounded while, instead of asleep.
  void Warm(int threads);
  int started() const { return static_cast<int>(slots_.size()); }
  // One step of a spin wait: tells the core this thread is waiting on another.
  static void Relax();
  int maxThreads() const { return maxThreads_; }

 private:
  struct Slot {
    std::atomic<unsigned long long> go{0};    // the Run this helper takes part in
    std::atomic<unsigned long long> warm{0};  // bumped by Warm
    std::condition_variable wake;
    bool sleeping = false;  // under mutex_
    std::thread thread;
  };
  void Loop(Slot& slot);
  // Draws indexes of round until none is left; a helper that comes late finds none.
  void Work(std::uint32_t round);
  void RunRound(int count, const std::function<void(int)>& fn, int helpers, const std::function<void()>* first);
  // Waits for slot.go to differ from seen (true) or for the stop (false): spins for spinNs,
  // then sleeps unless Warm asks for another spin.
  bool Await(Slot& slot, unsigned long long seen, long long spinNs);
  const int maxThreads_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Slot>> slots_;
  const std::function<void(int)>* fn_ = nullptr;
  // The round (high 32 bits), its index count (16 bits) and the next index (low 16 bits): an
  // index is taken by one compare-and-swap that also checks the round, so a helper woken for a
  // round already over takes nothing of the next.
  std::atomic<std::uint64_t> state_{0};
  std::atomic<int> inflight_{0};  // helpers between their first take and their last call
  std::uint32_t round_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace pel
