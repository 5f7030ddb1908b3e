#pragma once
// The timer service: one component on the SDK's persistent object that runs game-time
// callbacks (one-shot and repeating timers, optionally with a per-tick progress callback or a
// secondary interval callback), stepped once per frame with the frame's elapsed time. It also
// keeps two clocks in Unix seconds: the stage clock, which leaves out time spent without focus,
// and the fail clock. Main thread only; callbacks may create and cancel timers, their own
// included, during a tick.
//
// A tick visits the live timers in creation order, each at most once; timers created during the
// tick are visited in the same tick. Per timer: isDestory removes it silently; else isClear
// fires its main callback and removes it; else its clocks advance, the frame callback gets the
// accumulated time, the interval callback fires when its period is reached (remainder dropped),
// and once delay is reached the main callback fires and a one-shot timer is removed, a
// repeating one starts over (remainder dropped, at most one firing per tick). A timer removed
// by a callback during its own turn gets no further callbacks. A tick allocates nothing.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/RuntimeStatic.h"
#include "services/Handler.h"
#include "services/TimerHandler.h"

class TimeManager : public pel::Component {
 public:
  // The service; null before Init (and after its Runtime ends).
  static TimeManager* instance();
  // Adds the service to the SDK's persistent object once; later calls do nothing.
  static void Init();

  std::int64_t Stage_Time() const { return stage_time; }
  void Stage_Time(std::int64_t value) { stage_time = value; }
  std::int64_t CurFailTime() const { return _curFailTime; }
  void CurFailTime(std::int64_t value) { _curFailTime = value; }

  // Advances every timer by deltaTimer seconds.
  void AdvanceTime(float deltaTimer);

  // New timers (appended; no argument is checked, a delay <= 0 fires at the next tick).
  std::shared_ptr<TimerHandler> doOnce(float delay, Handler<> method);
  std::shared_ptr<TimerHandler> doOnce(float delay, Handler<> method, Handler<float> frameMethod);
  std::shared_ptr<TimerHandler> doOnce(float delay, Handler<> method, Handler<> interval, float intervalTime);
  std::shared_ptr<TimerHandler> doLoop(float delay, Handler<> method);
  std::shared_ptr<TimerHandler> doLoop(float delay, Handler<> method, Handler<float> frameMethod);
  std::shared_ptr<TimerHandler> doLoop(float delay, Handler<> method, Handler<> interval, float intervalTime);

  // Remove the first timer whose main callback equals method; nothing when none does.
  void clearTimer(const Handler<>& method) { clear(method); }
  template <class T1>
  void clearTimer(const Handler<T1>& method) {
    clear(method);
  }
  template <class T1, class T2>
  void clearTimer(const Handler<T1, T2>& method) {
    clear(method);
  }
  template <class T1, class T2, class T3>
  void clearTimer(const Handler<T1, T2, T3>& method) {
    clear(method);
  }
  template <class... A>
  void clear(const Handler<A...>& method) {
    ClearFirst(method.key());
  }
  // Removes every timer.
  void clearAllTimer();
  // Live timers (created and not yet removed).
  std::size_t TimerCount() const;

  // Unix seconds now (the engine's wall clock), rounded to the nearest second, halves to even:
  // services/UnixClock.h, the clock the ad policy's stamps use too.
  std::int64_t GetTimeStamp() const;
  void StartStageTime();
  void ResetStageTime();
  void StartFailTime();
  void ResetFailTime();

  void Update() override;
  void OnApplicationFocus(bool focused) override;

 private:
  std::shared_ptr<TimerHandler> Create(bool repeat, float delay, Handler<> method, float intervalDelay,
                                       Handler<> intervalmethod, std::vector<std::any> args);
  std::shared_ptr<TimerHandler> Create(bool repeat, float delay, Handler<> method, Handler<float> frameMethod,
                                       std::vector<std::any> args);
  void ClearFirst(const pel::detail::HandlerKey& key);
  void RemoveAt(std::size_t index);
  // True while the timer that was at index is still there.
  bool StillAt(std::size_t index, const std::shared_ptr<TimerHandler>& timer) const {
    return index < _handlers.size() && _handlers[index] == timer;
  }

  static inline pel::RuntimeStatic<pel::Handle<TimeManager>> __instance;

  std::int64_t stage_time = 0;       // Unix time the level started, shifted by focus losses; 0 = off
  std::int64_t pause_Game_Time = 0;  // Unix time of the last focus loss; 0 before the first
  std::int64_t _curFailTime = 0;     // 0 = reset
  std::chrono::sys_seconds unixEpoch{};
  // Live timers in creation order. During a tick a removed timer leaves an empty slot, so no
  // later timer moves; the slots are compacted when the tick ends.
  std::vector<std::shared_ptr<TimerHandler>> _handlers;
  int ticking_ = 0;
  bool holesInList_ = false;
  bool focusLost_ = false;
};
