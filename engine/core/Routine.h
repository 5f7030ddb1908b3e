#pragma once
// Frame-stepped routines as C++20 coroutines. A routine is started on a component
// (Component::StartRoutine), runs at once up to its first co_await, and is resumed by the
// Runtime in the routine phase of a later frame once what it waits for is ready. Every wait,
// even one that is ready at once, resumes no earlier than the next frame.
//
//   Routine Blink() {
//     co_await WaitSeconds(0.5);
//     co_await WaitUntil([this] { return ready; });
//     int n = co_await RunOnWorker([] { return Heavy(); });   // continues on the main thread
//   }
//
// g++ 12 may destroy a temporary inside a co_await expression twice. A lambda that captures
// only `this` or plain values is harmless; with one that captures an object with a destructor
// (a Handle, a string, a shared_ptr), name the awaitable so the expression holds no temporary:
//     WaitUntil gone([h] { return !h; });
//     co_await gone;
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pel {

// Set once on the main thread; a routine waiting on it resumes in the next routine phase.
struct RoutineSignal {
  bool done = false;
};

struct RoutineWait {
  enum class Kind { Frame, Time, Until, Signal };
  Kind kind = Kind::Frame;
  long long frame = 0;  // the frame in which the routine suspended
  double time = 0;      // for Time: game time at which it may resume
  std::function<bool()> until;
  std::shared_ptr<RoutineSignal> signal;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Routine& operator=(Routine&&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

namespace detail {
// Fills the wait record with the current frame (and time); defined by the Runtime.
void BeginWait(RoutineWait& wait, RoutineWait::Kind kind);
double CurrentGameTime();
// Runs job on a worker thread, then done on the main thread in the next routine phase.
void SubmitWorkerJob(std::function<void()> job, std::function<void()> done);
}  // namespace detail

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { detail::BeginWait(h.promise().wait, RoutineWait::Kind::Frame); }
  void await_resume() const noexcept {}
};

// Waits this many seconds of game time (scaled); zero or less waits for the next frame.
struct WaitSeconds {
  explicit WaitSeconds(double s) : seconds(s) {}
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    auto& w = h.promise().wait;
    detail::BeginWait(w, RoutineWait::Kind::Time);
    w.time = detail::CurrentGameTime() + (seconds > 0 ? seconds : 0);
  }
  void await_resume() const noexcept {}
};

// Checked once per routine phase from the next frame on.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    auto& w = h.promise().wait;
    detail::BeginWait(w, RoutineWait::Kind::Until);
    w.until = predicate;
  }
  void await_resume() const noexcept {}
};

struct WaitSignal {
  explicit WaitSignal(std::shared_ptr<RoutineSignal> s) : signal(std::move(s)) {}
  std::shared_ptr<RoutineSignal> signal;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    auto& w = h.promise().wait;
    detail::BeginWait(w, RoutineWait::Kind::Signal);
    w.signal = signal;
  }
  void await_resume() const noexcept {}
};

// Runs fn on the worker pool; the routine continues on the main thread with its result.
// An exception thrown by fn is rethrown at the co_await.
template <class F>
auto RunOnWorker(F fn) {
  using R = std::invoke_result_t<F>;
  struct State {
    std::conditional_t<std::is_void_v<R>, char, std::optional<R>> result{};
    std::exception_ptr error;
    std::shared_ptr<RoutineSignal> signal = std::make_shared<RoutineSignal>();
  };
  struct Awaiter {
    std::shared_ptr<State> state;
    F fn;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
      auto& w = h.promise().wait;
      detail::BeginWait(w, RoutineWait::Kind::Signal);
      w.signal = state->signal;
      auto st = state;
      detail::SubmitWorkerJob(
          [st, f = std::move(fn)]() mutable {
            try {
              if constexpr (std::is_void_v<R>) f();
              else st->result.emplace(f());
            } catch (...) {
              st->error = std::current_exception();
            }
          },
          [st] { st->signal->done = true; });
    }
    R await_resume() {
      if (state->error) std::rethrow_exception(state->error);
      if constexpr (!std::is_void_v<R>) return std::move(*state->result);
    }
  };
  return Awaiter{std::make_shared<State>(), std::move(fn)};
}

// Refers to a started routine; stopping it ends it before its next resumption.
class RoutineHandle {
 public:
  struct Control {
    bool stopped = false;
    bool finished = false;
  };
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<Control> c) : control_(std::move(c)) {}
  bool IsRunning() const { return control_ && !control_->stopped && !control_->finished; }
  void Stop() {
    if (control_) control_->stopped = true;
  }

 private:
  std::shared_ptr<Control> control_;
};

}  // namespace pel
