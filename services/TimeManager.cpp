/*
 * Steps a list of timers once per frame and keeps two timestamps, one of which slides forward over
 * time spent out of focus. The doOnce and doLoop overloads funnel into one of two Create
 * functions, which append to the list that AdvanceTime walks by index. Removal goes through
 * RemoveAt, which empties the slot instead of erasing it while a tick runs, so indices held
 * further up the call stack stay valid. AdvanceTime compacts the list when its outermost call
 * ends.
 */
#include "services/TimeManager.h"

#include <cmath>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "sdk/core/VantuSDK.h"
#include "services/UnixClock.h"

namespace {
void LogStageTime(std::int64_t value) { pel::Debug::Log("[Time] Stage_Time:" + std::to_string(value)); }
}  // namespace

TimeManager* TimeManager::instance() {
  // A missing holder and a dead handle both read as null, which is what lets Init attach a
  // component again.
  const pel::Handle<TimeManager>* held = __instance.TryGet();
  return held ? held->get() : nullptr;
}

void TimeManager::Init() {
  if (instance()) return;
  *__instance = VantuSDK::Attach<TimeManager>();
}

void TimeManager::Update() { AdvanceTime(pel::Time::deltaTime()); }

// ---------------------------------------------------------------- timers

std::shared_ptr<TimerHandler> TimeManager::Create(bool repeat, float delay, Handler<> method, float intervalDelay,
                                                  Handler<> intervalmethod, std::vector<std::any> args) {
  // frameMethod stays empty here, and AdvanceTime tests the optional callbacks for emptiness. That
  // test, not the period, keeps a timer without an interval callback quiet, since an intervalDelay
  // of 0 counts as reached.
  auto t = std::make_shared<TimerHandler>();
  t->repeat = repeat;
  t->delay = delay;
  t->method = std::move(method);
  t->intervalDelay = intervalDelay;
  t->intervalmethod = std::move(intervalmethod);
  t->args = std::move(args);
  _handlers.push_back(t);
  return t;
}

std::shared_ptr<TimerHandler> TimeManager::Create(bool repeat, float delay, Handler<> method,
                                                  Handler<float> frameMethod, std::vector<std::any> args) {
  auto t = std::make_shared<TimerHandler>();
  t->repeat = repeat;
  t->delay = delay;
  t->method = std::move(method);
  t->frameMethod = std::move(frameMethod);
  t->args = std::move(args);
  _handlers.push_back(t);
  return t;
}

std::shared_ptr<TimerHandler> TimeManager::doOnce(float delay, Handler<> method) {
  return Create(false, delay, std::move(method), 0.0f, Handler<>(), {});
}
std::shared_ptr<TimerHandler> TimeManager::doOnce(float delay, Handler<> method, Handler<float> frameMethod) {
  return Create(false, delay, std::move(method), std::move(frameMethod), {});
}
std::shared_ptr<TimerHandler> TimeManager::doOnce(float delay, Handler<> method, Handler<> interval,
                                                  float intervalTime) {
  return Create(false, delay, std::move(method), intervalTime, std::move(interval), {});
}
std::shared_ptr<TimerHandler> TimeManager::doLoop(float delay, Handler<> method) {
  return Create(true, delay, std::move(method), 0.0f, Handler<>(), {});
}
std::shared_ptr<TimerHandler> TimeManager::doLoop(float delay, Handler<> method, Handler<float> frameMethod) {
  return Create(true, delay, std::move(method), std::move(frameMethod), {});
}
std::shared_ptr<TimerHandler> TimeManager::doLoop(float delay, Handler<> method, Handler<> interval,
                                                  float intervalTime) {
  return Create(true, delay, std::move(method), intervalTime, std::move(interval), {});
}

void TimeManager::RemoveAt(std::size_t index) {
  // Moving the pointer out empties the slot and keeps the timer alive for clear(), which runs
  // last, once the list is consistent.
  std::shared_ptr<TimerHandler> timer = std::move(_handlers[index]);
  if (ticking_ > 0) {
    holesInList_ = true;  // the slot stays, empty, until the tick ends
  } else {
    _handlers.erase(_handlers.begin() + static_cast<std::ptrdiff_t>(index));
  }
  timer->clear();
}

void TimeManager::ClearFirst(const pel::detail::HandlerKey& key) {
  for (std::size_t i = 0; i < _handlers.size(); ++i)
    if (_handlers[i] && _handlers[i]->method.key() == key) {
      RemoveAt(i);
      return;
    }
}

void TimeManager::clearAllTimer() {
  for (std::size_t i = 0; i < _handlers.size();) {
    if (!_handlers[i]) {
      ++i;
      continue;
    }
    RemoveAt(i);
    if (ticking_ > 0) ++i;  // outside a tick the list closed up over the removed timer
  }
}

std::size_t TimeManager::TimerCount() const {
  // size() would also count the slots emptied during a running tick.
  std::size_t n = 0;
  for (const auto& t : _handlers)
    if (t) ++n;
  return n;
}

void TimeManager::AdvanceTime(float dt) {
  // A counter rather than a flag, so an AdvanceTime called from a callback does not compact the
  // list under the outer loop.
  ++ticking_;
  // The size is read afresh each step: timers created by callbacks are visited in this tick.
  for (std::size_t i = 0; i < _handlers.size(); ++i) {
    if (!_handlers[i]) continue;
    // Copies of shared pointers: no allocation, and the timer and its callbacks stay alive
    // while a callback removes them.
    const std::shared_ptr<TimerHandler> timer = _handlers[i];
    TimerHandler& t = *timer;
    if (t.isDestory) {
      RemoveAt(i);
      continue;
    }
    if (t.isClear) {
      // RemoveAt drops t.method through clear(), so the call runs on a copy in case the callback
      // cancels its own timer.
      const Handler<> method = t.method;
      method();
      if (StillAt(i, timer)) RemoveAt(i);
      continue;
    }
    t.deltaTimer += dt;
    t.intervalTimer += dt;
    if (t.frameMethod) {
      const Handler<float> frame = t.frameMethod;
      // Runs before the delay test, so the value can pass delay: with delay 1 and dt 0.75 it gets
      // 0.75, then 1.5.
      frame(t.deltaTimer);
      if (!StillAt(i, timer)) continue;
    }
    if (t.intervalmethod && t.intervalTimer >= t.intervalDelay) {
      t.intervalTimer = 0;
      const Handler<> interval = t.intervalmethod;
      interval();
      if (!StillAt(i, timer)) continue;
    }
    if (t.deltaTimer < t.delay) continue;
    // Read before the call, so a change the callback makes to repeat does not alter how this
    // firing ends.
    const bool repeat = t.repeat;
    const Handler<> method = t.method;
    method();
    if (!StillAt(i, timer)) continue;
    if (repeat) {
      // With delay 1 and dt 0.75 the timer fires at 1.5 and the extra 0.5 is lost, so it fires on
      // every second tick.
      t.deltaTimer = 0;
      t.intervalTimer = 0;
    } else {
      RemoveAt(i);
    }
  }
  if (--ticking_ == 0 && holesInList_) {
    holesInList_ = false;
    std::erase_if(_handlers, [](const std::shared_ptr<TimerHandler>& p) { return !p; });
  }
}

// ---------------------------------------------------------------- clocks

std::int64_t TimeManager::GetTimeStamp() const { return RoundedSecondsSince(unixEpoch); }

void TimeManager::StartStageTime() {
  stage_time = GetTimeStamp();
  LogStageTime(stage_time);
}

void TimeManager::ResetStageTime() { stage_time = 0; }

void TimeManager::StartFailTime() {
  _curFailTime = GetTimeStamp();
  pel::Debug::Log("[Time] Fail_Time:" + std::to_string(_curFailTime));
}

void TimeManager::ResetFailTime() { _curFailTime = 0; }

void TimeManager::OnApplicationFocus(bool focused) {
  if (!focused) {
    pause_Game_Time = GetTimeStamp();
    focusLost_ = true;
    return;
  }
  // Only a gain that ends a recorded loss shifts the clock, and only once.
  if (!focusLost_) return;
  focusLost_ = false;
  // A stage started at 1000, with focus lost at 1060 and regained at 1090, moves to 1030, so the
  // 30 seconds away do not count as play.
  const std::int64_t away = GetTimeStamp() - pause_Game_Time;
  // Zero means no stage is running, and adding to it would switch the clock on. The loss is
  // already marked as handled by then.
  if (stage_time == 0) return;
  stage_time += away;
  LogStageTime(stage_time);
}
