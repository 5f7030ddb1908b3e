/*
 * Checks when routines resume, on which thread, and what ends them. Waiter offers one routine for
 * each kind of wait and records the frame or thread it resumed on; the tests start a routine, run
 * frames and compare. A routine belongs to the component that started it, so deactivating or
 * destroying the object ends it, and routineCount must then be back at 0.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Probe.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Runtime.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class Waiter : public Component {
 public:
  // -1 means not resumed yet; frame numbers in these tests start at 1.
  long long resumedAtFrame = -1;
  int steps = 0;
  bool flag = false;
  std::thread::id workerThread, continuationThread;

  Routine WaitTwoSeconds() {
    co_await WaitSeconds(2.0);
    resumedAtFrame = Runtime::Current().frameCount();
  }
  // Never returns by itself, so it shows whether a routine was stopped from outside: steps grows
  // by one for each frame it resumes in.
  Routine CountFrames() {
    for (;;) {
      co_await NextFrame{};
      ++steps;
    }
  }
  Routine UntilFlag() {
    // The condition reads a member through this, so the component has to exist for as long as the
    // wait is checked.
    co_await WaitUntil([this] { return flag; });
    resumedAtFrame = Runtime::Current().frameCount();
  }
  Routine OnWorker() {
    // The job touches no component: its owner may be gone before it runs.
    auto [v, id] = co_await RunOnWorker([] { return std::pair{41, std::this_thread::get_id()}; });
    workerThread = id;
    continuationThread = std::this_thread::get_id();
    // 41 from the worker becomes 42, which shows that the job's result arrived along with the
    // thread id.
    steps = v + 1;
    resumedAtFrame = Runtime::Current().frameCount();
  }
  Routine OnSlowWorker() {
    co_await RunOnWorker([] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
    resumedAtFrame = Runtime::Current().frameCount();
  }
  Routine Throws() {
    // Waiting first makes the exception come out of a resumed routine, not out of the call that
    // starts it.
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }
};

using Routines = EngineTest;

TEST_F(Routines, WaitOfTwoSecondsResumesAfterExactlyOneHundredTwentyFrames) {
  auto* w = rt().CreateObject("w")->AddComponent<Waiter>();
  Frames(1);  // frame 1
  w->StartRoutine(w->WaitTwoSeconds());
  Frames(119);  // frames 2..120: 119/60 s have passed since the wait began
  EXPECT_EQ(w->resumedAtFrame, -1);
  Frames(1);  // frame 121: exactly 2 s after frame 1
  EXPECT_EQ(w->resumedAtFrame, 121);
}

// Three frames give three steps. After deactivation the count must stay at 3, even through the
// three frames that follow reactivation.
TEST_F(Routines, DeactivationStopsRoutinesAndReactivationDoesNotRestartThem) {
  auto* w = rt().CreateObject("w")->AddComponent<Waiter>();
  RoutineHandle h = w->StartRoutine(w->CountFrames());
  Frames(3);
  EXPECT_EQ(w->steps, 3);
  w->gameObject()->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  Frames(2);
  w->gameObject()->SetActive(true);
  Frames(3);
  EXPECT_EQ(w->steps, 3);
  EXPECT_EQ(rt().routineCount(), 0u);
}

// Both routines take one step. Stop ends the first directly and Destroy ends the second through
// its object, so the two later frames leave steps at 1.
TEST_F(Routines, StoppedThroughItsHandleAndEndedWithItsObject) {
  auto* a = rt().CreateObject("a")->AddComponent<Waiter>();
  auto* b = rt().CreateObject("b")->AddComponent<Waiter>();
  RoutineHandle ha = a->StartRoutine(a->CountFrames());
  RoutineHandle hb = b->StartRoutine(b->CountFrames());
  Frames(1);
  ha.Stop();
  Destroy(b->gameObject());
  Frames(2);
  EXPECT_FALSE(ha.IsRunning());
  EXPECT_FALSE(hb.IsRunning());
  EXPECT_EQ(a->steps, 1);
  EXPECT_EQ(rt().routineCount(), 0u);
}

TEST_F(Routines, WaitUntilChecksFromTheNextFrame) {
  auto* w = rt().CreateObject("w")->AddComponent<Waiter>();
  // The condition already holds when the wait begins, so only the rule about the next frame can
  // delay the resume.
  w->flag = true;
  w->StartRoutine(w->UntilFlag());
  EXPECT_EQ(w->resumedAtFrame, -1) << "a wait never resumes in the frame it began";
  Frames(1);
  EXPECT_EQ(w->resumedAtFrame, 1);
}

TEST_F(Routines, WorkerTaskContinuesOnTheMainThreadInALaterFrame) {
  auto* w = rt().CreateObject("w")->AddComponent<Waiter>();
  Frames(1);
  w->StartRoutine(w->OnWorker());
  // Up to 500 rounds with a pause of at least 1 ms give the worker real time to finish, and the
  // limit keeps a lost continuation from hanging the test.
  for (int i = 0; i < 500 && w->resumedAtFrame < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frames(1);
  }
  EXPECT_EQ(w->steps, 42);
  // The routine started in frame 1, so a later frame number shows it did not continue in the frame
  // that began the job.
  EXPECT_GT(w->resumedAtFrame, 1);
  EXPECT_NE(w->workerThread, std::this_thread::get_id());
  EXPECT_EQ(w->continuationThread, std::this_thread::get_id());
}

TEST_F(Routines, HeadlessWorkerTasksResumeInTheNextFrameHoweverLongTheyTake) {
  // Replayable runs: the frame a continuation lands in never depends on the worker's speed.
  ASSERT_TRUE(rt().options().headless);
  auto* w = rt().CreateObject("w")->AddComponent<Waiter>();
  Frames(1);
  w->StartRoutine(w->OnSlowWorker());
  // The job sleeps for 30 ms, so this one frame has to wait for it if the routine is to resume in
  // frame 2.
  Frames(1);
  EXPECT_EQ(w->resumedAtFrame, 2);
}

TEST_F(Routines, WorkerContinuationOfADestroyedOwnerIsDropped) {
  auto* w = rt().CreateObject("w")->AddComponent<Waiter>();
  w->StartRoutine(w->OnWorker());
  Destroy(w->gameObject());
  Frames(1);
  // Gives the job time to finish, so that its result is there when the next frames run.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Frames(3);
  EXPECT_EQ(rt().routineCount(), 0u);
}

TEST_F(Routines, AnExceptionEndsTheRoutineWithALogEntry) {
  auto* w = rt().CreateObject("w")->AddComponent<Waiter>();
  w->StartRoutine(w->Throws());
  Frames(2);
  EXPECT_TRUE(log_->Contains("[Routine] ended by an exception: boom"));
  EXPECT_EQ(rt().routineCount(), 0u);
}

}  // namespace
}  // namespace pel::test
