#pragma once
// Threads that draw the bands of one picture together with the thread that asks. Run hands
// out the band indexes and returns when all are drawn; between pictures the threads sleep on
// a condition variable (no spinning), so a still picture costs them nothing. The threads are
// started on the first Run that needs them and only as many as that Run has bands for.
#include <atomic>
#include <condition_variable>
#include <functional>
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
  int started() const { return static_cast<int>(threads_.size()); }
  int maxThreads() const { return maxThreads_; }

 private:
  void Loop(int id);
  void Work();
  const int maxThreads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(int)>* fn_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  int busy_ = 0;                  // helpers inside the current Run
  int active_ = 0;                // helpers 0 .. active_ - 1 take part in the current Run
  unsigned long long round_ = 0;  // which Run the helpers were woken for
  bool stopping_ = false;
};

}  // namespace pel
