#include "engine/core/WorkerPool.h"

namespace pel {

// A browser page that is not cross-origin isolated has no threads: there each job runs inside
// Submit, and its callback is still posted, so it runs in a later frame as with threads.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define PEL_NO_THREADS 1
#endif

WorkerPool::WorkerPool(int threads, Post postToMain) : post_(std::move(postToMain)) {
#ifdef PEL_NO_THREADS
  (void)threads;
  return;
#endif
  for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    std::queue<std::pair<std::function<void()>, std::function<void()>>>().swap(jobs_);
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::Submit(std::function<void()> job, std::function<void()> onMainThread) {
#ifdef PEL_NO_THREADS
  if (job) job();
  if (onMainThread) post_(std::move(onMainThread));
  return;
#endif
  {
    std::lock_guard lock(mutex_);
    jobs_.emplace(std::move(job), std::move(onMainThread));
  }
  cv_.notify_one();
}

void WorkerPool::Run() {
  for (;;) {
    std::pair<std::function<void()>, std::function<void()>> item;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Tested before taking a job, so stopping wins over queued work.
      if (stopping_) return;
      item = std::move(jobs_.front());
      jobs_.pop();
      ++running_;
    }
    if (item.first) item.first();
    // Posted before running_ drops, so WaitIdle cannot return ahead of the callback's posting.
    if (item.second) post_(std::move(item.second));
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    idle_.notify_all();
  }
}

void WorkerPool::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return stopping_ || (jobs_.empty() && running_ == 0); });
}

}  // namespace pel
