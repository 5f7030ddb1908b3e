/*
 * Checks the timer service's firing rules and its wall-clock functions. Each row of a table sets
 * up timers, runs a number of real frames of fixed length and compares a written record of the
 * callbacks, with their ticks, against the expected text. Further cases cover the service's own
 * life, which starts with Init() and ends with the runtime, and the comparison of handlers on
 * which cancelling rests. The clock cases move a simulated wall clock by hand, so time without
 * focus can be added without waiting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ServicesTest.h"
#include "engine/core/Runtime.h"
#include "sdk/core/VantuSDK.h"
#include "services/TimeManager.h"

namespace pel::test {
namespace {

// Writes what was called, and in which tick, as "tick:name" words.
struct Recorder {
  // Set by the test before each frame. It is still 0 during setup, so a callback that ran too
  // early would be recorded as "0:name".
  int tick = 0;
  std::vector<std::string> calls;
  // Must be set before CancelFAndSelf() can run; the other callbacks do not use it.
  TimeManager* tm = nullptr;

  void Note(const std::string& what) { calls.push_back(std::to_string(tick) + ":" + what); }
  void F() { Note("f"); }
  void A() { Note("a"); }
  void B() { Note("b"); }
  void C() { Note("c"); }
  void I() { Note("i"); }
  // Given to timers that must not fire; it records itself, so a wrong call shows up in the
  // comparison.
  void Never() { Note("never"); }
  // Cancels F's timer and its own.
  void CancelFAndSelf() {
    // Noted first, so the record shows the call even though the timer is removed while its own
    // callback runs.
    Note("s");
    tm->clearTimer(Handler<>(this, &Recorder::F));
    tm->clearTimer(Handler<>(this, &Recorder::CancelFAndSelf));
  }
  // The stream prints 1.0f as "1", which keeps the expected texts short; std::to_string would give
  // "1.000000".
  void G(float accumulated) {
    std::ostringstream s;
    s << "g(" << accumulated << ")";
    Note(s.str());
  }
  std::string Joined() const {
    std::string out;
    for (const auto& c : calls) out += (out.empty() ? "" : " ") + c;
    return out;
  }
};

struct TimerCase {
  const char* rule;
  float dt;   // seconds per frame
  int ticks;  // frames run
  std::function<void(TimeManager&, Recorder&)> setup;
  const char* expected;  // the calls, "tick:name" in order
  // Tells a timer that is gone from one that is merely silent, which the record of calls cannot
  // do.
  std::size_t liveAfter;
};

// Builds a new handler at each call. Handlers compare by function and target, so one made here for
// clearTimer() matches the one a timer was given earlier.
Handler<> H(Recorder& r, void (Recorder::*fn)()) { return Handler<>(&r, fn); }
Handler<float> G(Recorder& r) { return Handler<float>(&r, &Recorder::G); }

// Within a tick the frame or interval callback comes before the main one. Take the loop of 3 with
// an interval of 2 at one second per frame: the interval fires at 2, the main callback at 3, and
// both then count from zero, so the interval is next due at 5, not 4.
const TimerCase kCases[] = {
    {"one-shot with a frame callback gets the accumulated time, then fires once and is gone", 1, 4,
     [](TimeManager& tm, Recorder& r) { tm.doOnce(3, H(r, &Recorder::F), G(r)); }, "1:g(1) 2:g(2) 3:g(3) 3:f", 0},
    {"repeating with a frame callback starts over after each firing", 1, 4,
     [](TimeManager& tm, Recorder& r) { tm.doLoop(2, H(r, &Recorder::F), G(r)); },
     "1:g(1) 2:g(2) 2:f 3:g(1) 4:g(2) 4:f", 1},
    {"one-shot with an interval callback", 1, 6,
     [](TimeManager& tm, Recorder& r) { tm.doOnce(5, H(r, &Recorder::F), H(r, &Recorder::I), 2); }, "2:i 4:i 5:f", 0},
    {"repeating with an interval callback: both periods restart when the main one fires", 1, 6,
     [](TimeManager& tm, Recorder& r) { tm.doLoop(3, H(r, &Recorder::F), H(r, &Recorder::I), 2); }, "2:i 3:f 5:i 6:f",
     1},
    {"a repeating timer fires at most once per tick, however short its period", 2, 3,
     [](TimeManager& tm, Recorder& r) { tm.doLoop(0.5f, H(r, &Recorder::F)); }, "1:f 2:f 3:f", 1},
    {"a zero or negative delay fires on the first tick", 1.0f / 60, 2,
     [](TimeManager& tm, Recorder& r) {
       // Even with no delay the callback waits for a tick: a call made inside doOnce() would be
       // recorded under tick 0.
       tm.doOnce(0, H(r, &Recorder::A));
       tm.doOnce(-1, H(r, &Recorder::B));
     },
     "1:a 1:b", 0},
    {"isDestory cancels at the next tick without any callback", 1, 3,
     [](TimeManager& tm, Recorder& r) { tm.doOnce(1, H(r, &Recorder::Never), G(r))->isDestory = true; }, "", 0},
    {"isClear fires the main callback at once, skips the others and removes the timer", 1, 3,
     [](TimeManager& tm, Recorder& r) { tm.doLoop(100, H(r, &Recorder::F), H(r, &Recorder::I), 0.5f)->isClear = true; },
     "1:f", 0},
    {"isDestory wins over isClear", 1, 2,
     [](TimeManager& tm, Recorder& r) {
       // Both flags are up before the first tick. Clearing alone would have fired the main
       // callback, so the empty record shows that destroying is looked at first.
       auto t = tm.doOnce(100, H(r, &Recorder::Never), G(r));
       t->isClear = true;
       t->isDestory = true;
     },
     "", 0},
    {"two timers due in one tick fire in creation order and the next one still advances", 1, 3,
     [](TimeManager& tm, Recorder& r) {
       // The first two timers leave the list in tick 2, while it is being walked; the third must
       // still get its step in that tick, seen as "2:g(2)".
       tm.doOnce(2, H(r, &Recorder::A));
       tm.doOnce(2, H(r, &Recorder::B));
       tm.doOnce(3, H(r, &Recorder::C), G(r));
     },
     "1:g(1) 2:a 2:b 2:g(2) 3:g(3) 3:c", 0},
    {"a timer created by a callback is visited in the same tick", 1, 2,
     [](TimeManager& tm, Recorder& r) {
       // The references captured here stay good because the service and the recorder outlive the
       // frames. The new timer joins the list during the walk and is still reached, hence "1:a"
       // after "1:f".
       tm.doOnce(1, Handler<>([&tm, &r] {
                   r.Note("f");
                   tm.doOnce(0, H(r, &Recorder::A));
                 }));
     },
     "1:f 1:a", 0},
    {"removing an earlier timer from a callback skips no later timer", 1, 2,
     [](TimeManager& tm, Recorder& r) {
       // Removing this first timer during the second one's turn moves the third forward. A walk
       // that simply stepped to the next index would pass over it and lose "1:c".
       tm.doLoop(1, H(r, &Recorder::A));
       tm.doLoop(1, Handler<>([&tm, &r] {
                   r.Note("b");
                   tm.clearTimer(H(r, &Recorder::A));
                 }));
       tm.doLoop(1, H(r, &Recorder::C));
     },
     "1:a 1:b 1:c 2:b 2:c", 2},
    {"removing a later timer from a callback stops it before its turn", 1, 2,
     [](TimeManager& tm, Recorder& r) {
       // The cancelled timer is due in this same tick and stands next in line, so it must be
       // dropped from the running walk while the one behind it still fires.
       tm.doOnce(1, Handler<>([&tm, &r] {
                   r.Note("a");
                   tm.clearTimer(H(r, &Recorder::Never));
                 }));
       tm.doOnce(1, H(r, &Recorder::Never));
       tm.doOnce(1, H(r, &Recorder::C));
     },
     "1:a 1:c", 0},
    {"a repeating timer that cancels itself in its callback fires no more", 1, 3,
     [](TimeManager& tm, Recorder& r) {
       // This timer comes before the one that cancels it, so it still fires in tick 1. From tick 2
       // on only the third is left, and the frame callback is silent as well.
       tm.doLoop(1, H(r, &Recorder::F), G(r));
       tm.doLoop(1, H(r, &Recorder::CancelFAndSelf));
       tm.doLoop(1, H(r, &Recorder::C));
     },
     "1:g(1) 1:f 1:s 1:c 2:c 3:c", 1},
    {"clearTimer of an unknown callback changes nothing", 1, 2,
     [](TimeManager& tm, Recorder& r) {
       tm.doLoop(1, H(r, &Recorder::F));
       tm.clearTimer(H(r, &Recorder::Never));
       tm.clearTimer(Handler<float>(&r, &Recorder::G));
       // Handlers with argument lists that no timer in this row uses must be accepted and match
       // nothing.
       tm.clearTimer(Handler<int, int>([](int, int) {}));
       tm.clearTimer(Handler<int, int, int>([](int, int, int) {}));
       // Lives only during setup, which is enough: it serves for one comparison and no timer is
       // given it.
       Recorder other;
       tm.clearTimer(H(other, &Recorder::F));  // same function, another target
     },
     "1:f 2:f", 1},
    {"clearTimer removes only the first timer with that callback", 1, 2,
     [](TimeManager& tm, Recorder& r) {
       // Only the first timer has a frame callback, so the absence of "1:g(1)" proves that this
       // one was removed and not the second.
       tm.doOnce(1, H(r, &Recorder::F), G(r));
       tm.doOnce(1, H(r, &Recorder::F));
       tm.clearTimer(H(r, &Recorder::F));
     },
     "1:f", 0},
    {"clearAllTimer removes every timer, and on an empty list does nothing", 1, 2,
     [](TimeManager& tm, Recorder& r) {
       // Called on an empty list here, and again by the second of the two calls at the end.
       tm.clearAllTimer();
       tm.doOnce(1, H(r, &Recorder::A));
       tm.doLoop(1, H(r, &Recorder::B), G(r));
       tm.clearAllTimer();
       tm.clearAllTimer();
     },
     "", 0},
};

// GoogleTest finds this by argument type and prints the rule's text for a failing row instead of
// the struct's raw bytes.
void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.rule; }

class TimerRules : public ServicesTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerRules, HoldThroughRealFrames) {
  const TimerCase& c = GetParam();
  TimeManager::Init();
  TimeManager* tm = TimeManager::instance();
  ASSERT_NE(tm, nullptr);
  Recorder r;
  r.tm = tm;
  // Runs before the first frame, so flags set on a timer here are in place when tick 1 visits it.
  c.setup(*tm, r);
  for (int i = 1; i <= c.ticks; ++i) {
    // Must come before the frame, whose callbacks read it.
    r.tick = i;
    rt().Frame(c.dt);
  }
  EXPECT_EQ(r.Joined(), c.expected) << c.rule;
  EXPECT_EQ(tm->TimerCount(), c.liveAfter) << c.rule;
}

// Named by position because test names allow no spaces, which the rule texts contain.
INSTANTIATE_TEST_SUITE_P(TimeManager, TimerRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TimerCase>& p) { return "Case" + std::to_string(p.index); });

using TimerService = ServicesTest;

TEST_F(TimerService, InitAddsOneServiceToTheSdkObjectAndLaterCallsDoNothing) {
  // Asking for the instance does not make one; only Init() does.
  EXPECT_EQ(TimeManager::instance(), nullptr);
  TimeManager::Init();
  TimeManager* first = TimeManager::instance();
  ASSERT_NE(first, nullptr);
  TimeManager::Init();
  EXPECT_EQ(TimeManager::instance(), first);
  GameObject* host = VantuSDK::HostObject();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(first->gameObject(), host);
  // Counts the components on the host, since a second one could exist even while instance() still
  // returned the first.
  EXPECT_EQ(host->GetComponents<TimeManager>().size(), 1u);
}

TEST_F(TimerService, KeepsRunningAcrossASceneLoad) {
  TimeManager::Init();
  Recorder r;
  TimeManager::instance()->doLoop(0.5f, Handler<>(&r, &Recorder::F));
  ASSERT_TRUE(rt().LoadSceneNow(0));
  rt().LoadScene(1);
  Frames(60);
  EXPECT_EQ(rt().activeSceneIndex(), 1);
  ASSERT_NE(TimeManager::instance(), nullptr);
  // Sixty frames are about one second, so a period of 0.5 fires twice, with the scene load falling
  // in between.
  EXPECT_EQ(r.calls.size(), 2u);
}

TEST_F(TimerService, HandleOfARemovedTimerIsInert) {
  TimeManager::Init();
  Recorder r;
  // The caller shares the timer object, so it can still be read after the service has dropped it.
  // By then its callback and arguments are emptied, and setting a flag on it calls nothing.
  auto t = TimeManager::instance()->doOnce(0, Handler<>(&r, &Recorder::F));
  Frames(1);
  EXPECT_FALSE(t->method);
  EXPECT_TRUE(t->args.empty());
  t->isClear = true;  // the service no longer knows it
  Frames(1);
  EXPECT_EQ(r.calls.size(), 1u);
}

TEST_F(TimerService, IsAGoneAfterTheRuntimeEnds) {
  TimeManager::Init();
  ASSERT_NE(TimeManager::instance(), nullptr);
  Restart();
  // The new runtime has no service until Init() is called again.
  EXPECT_EQ(TimeManager::instance(), nullptr);
}

// A member function handler is equal when both function and object agree. A lambda equals only
// copies of its own handler: two lambdas written alike still differ. An empty handler equals one
// made from nullptr.
TEST(TimerHandlers, AreEqualWhenTheyCallTheSameFunctionOnTheSameTarget) {
  Recorder a, b;
  EXPECT_EQ(Handler<>(&a, &Recorder::F), Handler<>(&a, &Recorder::F));
  EXPECT_FALSE(Handler<>(&a, &Recorder::F) == Handler<>(&b, &Recorder::F));
  EXPECT_FALSE(Handler<>(&a, &Recorder::F) == Handler<>(&a, &Recorder::A));
  Handler<> lambda([] {});
  Handler<> copy = lambda;
  EXPECT_EQ(lambda, copy);
  EXPECT_FALSE(lambda == Handler<>([] {}));
  EXPECT_EQ(Handler<>(), Handler<>(nullptr));
  EXPECT_FALSE(Handler<>() == lambda);
}

// ---------------------------------------------------------------- clocks

using TimerClocks = ServicesTest;

TEST_F(TimerClocks, GetTimeStampRoundsToTheNearestSecondWithHalvesToEven) {
  TimeManager::Init();
  TimeManager& tm = *TimeManager::instance();
  // The fixture's clock starts at 1,700,000,000 s exactly; no frame has run.
  struct Step {
    // Relative to the step before, so the offsets add up to 0, 0.49, 0.5, 0.51, 1.5 and 2.5
    // seconds. The last two both give second 2, where rounding halves up would give 2 and 3.
    double advance;
    std::int64_t expected;
  };
  const Step steps[] = {{0.0, 1'700'000'000},  {0.49, 1'700'000'000}, {0.01, 1'700'000'000},  // .5: to even
                        {0.01, 1'700'000'001}, {0.99, 1'700'000'002},                         // 1.5: to even
                        {1.0, 1'700'000'002}};                                                // 2.5: to even
  // Follows the clock only for the failure message; the service does not read it.
  double at = 1'700'000'000.0;
  for (const Step& s : steps) {
    rt().AdvanceWallClock(s.advance);
    at += s.advance;
    EXPECT_EQ(tm.GetTimeStamp(), s.expected) << "wall clock " << std::fixed << at;
  }
}

// When focus returns, the start time is moved forward by the time away. One second of play, 30
// away and one more second make 32 on the wall clock, and a start moved by 30 leaves 2.
TEST_F(TimerClocks, StageClockLeavesOutThirtySecondsWithoutFocus) {
  TimeManager::Init();
  TimeManager& tm = *TimeManager::instance();
  Frames(1);
  tm.StartStageTime();
  const std::int64_t start = tm.Stage_Time();
  EXPECT_EQ(start, tm.GetTimeStamp());
  EXPECT_TRUE(log_->Contains("[Time] Stage_Time:" + std::to_string(start)));
  Frames(60);
  rt().SendApplicationFocus(false);
  rt().AdvanceWallClock(30);
  rt().SendApplicationFocus(true);
  Frames(60);
  EXPECT_EQ(tm.Stage_Time(), start + 30);
  // Logged once, at the move itself; reading the time just above added no line.
  EXPECT_EQ(log_->Count("[Time] Stage_Time:" + std::to_string(start + 30)), 1);
  // The level's measured length is its two seconds of play.
  EXPECT_EQ(tm.GetTimeStamp() - tm.Stage_Time(), 2);
}

// Zero stands for no running level. Adding the 30 seconds to it would make the clock look started.
TEST_F(TimerClocks, FocusRegainedWithNoLevelRunningLeavesTheStageClockAtZero) {
  TimeManager::Init();
  TimeManager& tm = *TimeManager::instance();
  Frames(1);
  rt().SendApplicationFocus(false);
  rt().AdvanceWallClock(30);
  rt().SendApplicationFocus(true);
  EXPECT_EQ(tm.Stage_Time(), 0);
  EXPECT_FALSE(log_->Contains("[Time] Stage_Time:"));
}

// Each loss of focus is used up by the first gain after it. A gain with no loss before it, or a
// second gain in a row, has no time away to add.
TEST_F(TimerClocks, FocusGainWithoutALossDoesNotMoveARunningStageClock) {
  TimeManager::Init();
  TimeManager& tm = *TimeManager::instance();
  tm.StartStageTime();
  const std::int64_t start = tm.Stage_Time();
  rt().SendApplicationFocus(true);  // no loss recorded before it
  EXPECT_EQ(tm.Stage_Time(), start);
  rt().SendApplicationFocus(false);
  rt().AdvanceWallClock(10);
  rt().SendApplicationFocus(true);
  rt().SendApplicationFocus(true);  // a repeated gain shifts nothing more
  EXPECT_EQ(tm.Stage_Time(), start + 10);
}

TEST_F(TimerClocks, ResetAndFailClocks) {
  TimeManager::Init();
  TimeManager& tm = *TimeManager::instance();
  tm.StartStageTime();
  tm.ResetStageTime();
  EXPECT_EQ(tm.Stage_Time(), 0);
  tm.StartFailTime();
  // No frame has run and the clock was not advanced, so this is exactly the fixture's starting
  // time.
  EXPECT_EQ(tm.CurFailTime(), 1'700'000'000);
  EXPECT_TRUE(log_->Contains("[Time] Fail_Time:1700000000"));
  tm.ResetFailTime();
  EXPECT_EQ(tm.CurFailTime(), 0);
  // Beyond the 32-bit range.
  tm.Stage_Time(5'000'000'000LL);
  // With an argument the function sets the time, without one it reads it. The value is above
  // 4,294,967,295, so even an unsigned 32-bit field would cut it short.
  EXPECT_EQ(tm.Stage_Time(), 5'000'000'000LL);
}

}  // namespace
}  // namespace pel::test
