/*
 * Shares numbered work between the calling thread and sleeping helpers. Run publishes the job and
 * a new round_ under the mutex, wakes the helpers and works along itself; Work takes indexes from
 * a shared counter until they run out. Run returns after busy_ is back at 0.
 */
#include "engine/render/RasterWorkers.h"

#include <algorithm>

namespace pel {

RasterWorkers::RasterWorkers(int maxThreads) : maxThreads_(std::max(0, maxThreads)) {}

RasterWorkers::~RasterWorkers() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a helper about to sleep cannot miss it.
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void RasterWorkers::Work() {
  for (;;) {
    const int i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    (*fn_)(i);
  }
}

void RasterWorkers::Loop(int id) {
  unsigned long long seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || (round_ != seen && id < active_); });
      if (stopping_) return;
      seen = round_;
      ++busy_;
    }
    Work();
    {
      std::lock_guard lock(mutex_);
      --busy_;
    }
    done_.notify_one();
  }
}

void RasterWorkers::Run(int count, const std::function<void(int)>& fn, int threads) {
  if (count <= 0) return;
  // The caller works too: 5 items with threads = 3 and 7 allowed make min(7, 4, 2) = 2 helpers.
  const int helpers = std::min({maxThreads_, count - 1, threads > 0 ? threads - 1 : maxThreads_});
  if (helpers <= 0) {
    for (int i = 0; i < count; ++i) fn(i);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    while (static_cast<int>(threads_.size()) < helpers) {
      const int id = static_cast<int>(threads_.size());
      threads_.emplace_back([this, id] { Loop(id); });
    }
    active_ = helpers;
    fn_ = &fn;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    ++round_;
  }
  wake_.notify_all();
  Work();
  // Every index is taken once Work returns; wait for the helpers still drawing theirs. A helper
  // that wakes late finds no index left and leaves at once.
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  fn_ = nullptr;
  count_ = 0;
}

}  // namespace pel
