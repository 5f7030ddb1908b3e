#pragma once
// A small pool of worker threads. Each job's completion callback is posted to the runtime's
// main-thread queue, so it runs in the routine phase of a later frame.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace pel {

class WorkerPool {
 public:
  using Post = std::function<void(std::function<void()>)>;
  WorkerPool(int threads, Post postToMain);
  // Waits for running jobs; queued jobs that have not started are dropped.
  ~WorkerPool();
  void Submit(std::function<void()> job, std::function<void()> onMainThread);
  // Blocks until every submitted job has run and posted its completion callback.
  void WaitIdle();

 private:
  void Run();
  Post post_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_;
  int running_ = 0;
  std::queue<std::pair<std::function<void()>, std::function<void()>>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace pel
