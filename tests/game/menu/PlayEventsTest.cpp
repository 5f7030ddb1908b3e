#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/Globals.h"
#include "game/flow/LaunchRequest.h"
#include "monetization/Vendor.h"
#include "services/TimeManager.h"
#include "support/EngineTest.h"

namespace {

// The whole game as shipped: the real menu and play scenes, driven through their buttons, and
// what the ad policy and the analytics see of a run.
class PlayEventsTest : public pel::test::EngineTest {
 protected:
  void Press(const std::string& path) {
    ASSERT_TRUE(pel::EventSystem::current()->PressPath(path)) << path;
    Frames(2);
  }
  void Wait(double seconds) {
    // Time spent playing: frames, so the wall clock moves with game time.
    Frames(static_cast<int>(seconds * 60));
  }
  // Boots, accepts the privacy panel and plays the first level.
  void StartFirstLevel() {
    ASSERT_TRUE(rt().LoadSceneNow(0));
    Frames(96);
    Press("Canvas/PrivacyPanel/Card/Continue");
    Press("Canvas/Menu/PlayButton");
    ASSERT_EQ(rt().activeSceneIndex(), 1);
    Frames(2);
  }
  static std::vector<pel::TraceRecord> Events(const pel::ScopedTraceCapture& trace, const std::string& name) {
    std::vector<pel::TraceRecord> out;
    for (auto& r : trace.OfKind("event"))
      if (r.Text("name") == name) out.push_back(r);
    return out;
  }
};

TEST_F(PlayEventsTest, ALevelPlayedFromTheMenuTracesItsStartEndAndTheNextLevel) {
  StartFirstLevel();
  const auto levelStart = Vendor::GetTimeStamp();
  EXPECT_EQ(*Vendor::RecordCheckPointTime, levelStart);
  EXPECT_EQ(*Vendor::RecordDistanceLastNLTime, 0) << "no next-level action yet";

  pel::ScopedTraceCapture trace;
  Wait(5);
  Press("Canvas/SkipButton");
  const auto ends = Events(trace, "end_stage");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].Text("stageid"), "1");
  const int seconds = std::stoi(ends[0].Text("time"));
  EXPECT_GE(seconds, 4);
  EXPECT_LE(seconds, 6);
  EXPECT_EQ(Vendor::PassCheckPointTime(), Vendor::GetTimeStamp());

  Frames(60);  // the card takes presses once it has settled
  Press("Canvas/AfterGameUI/Next");
  const auto starts = Events(trace, "start_stage");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].Text("stageid"), "2");
  EXPECT_EQ(Globals::Instance()->levelIndex, 1);
  EXPECT_EQ(*Vendor::RecordDistanceLastNLTime, Vendor::GetTimeStamp()) << "the home clock starts";
  EXPECT_EQ(*Vendor::RecordCheckPointTime, Vendor::GetTimeStamp()) << "the new level's ad state";
}

// Progress below zero (a tampered store) counts as none: Play opens level 1 in the real play
// scene, with its level and world, and traces the level it opens.
TEST_F(PlayEventsTest, StoredProgressBelowZeroPlaysLevelOne) {
  for (int stored : {-1, -4, -15, -16, -17, -1000000}) {
    SCOPED_TRACE(stored);
    pel::Prefs::DeleteAll();  // a fresh install but for the progress: the privacy panel shows
    pel::Prefs::SetInt("game01", stored);
    Restart();
    log_->Clear();
    pel::ScopedTraceCapture trace;
    StartFirstLevel();
    EXPECT_EQ(Globals::Instance()->levelIndex, 0);
    EXPECT_NE(rt().FindWithTag("level"), nullptr) << "the level is made";
    EXPECT_TRUE(log_->Contains("stored progress \"game01\" is " + std::to_string(stored)));
    const auto starts = Events(trace, "start_stage");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Text("stageid"), "1");
    EXPECT_EQ(pel::Prefs::GetInt("game01", 0), stored) << "reading never rewrites the store";
  }
}

TEST_F(PlayEventsTest, HomeClearsTheNextLevelClockTracesItsButtonAndReturnsToAReadyMenu) {
  StartFirstLevel();
  Press("Canvas/RetryButton");
  ASSERT_EQ(rt().activeSceneIndex(), 1);
  EXPECT_EQ(*Vendor::RecordDistanceLastNLTime, Vendor::GetTimeStamp()) << "a retry starts the home clock";
  Frames(2);

  pel::ScopedTraceCapture trace;
  Press("Canvas/HomeButton");
  ASSERT_EQ(rt().activeSceneIndex(), 0);
  EXPECT_EQ(*Vendor::RecordDistanceLastNLTime, 0);
  const auto clicks = Events(trace, "button_click");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].Text("type"), "home");
  EXPECT_FALSE(rt().FindByPath("Canvas/HealthPanel")->activeSelf());
  EXPECT_FALSE(rt().FindByPath("Canvas/PrivacyPanel")->activeSelf());
}

TEST_F(PlayEventsTest, OpeningTheHintPanelAndChoosingAHintAreTraced) {
  StartFirstLevel();
  pel::ScopedTraceCapture trace;
  Press("Canvas/HintButton");
  ASSERT_EQ(Events(trace, "generalhint_click").size(), 1u);
  EXPECT_EQ(Events(trace, "generalhint_click")[0].Text("stageid"), "1");
  Press("Canvas/HintPanel/Hint1");
  ASSERT_EQ(Events(trace, "hint1_click").size(), 1u);
  EXPECT_EQ(Events(trace, "hint1_click")[0].Text("stageid"), "1");
  Press("Canvas/HintButton");
  Press("Canvas/HintPanel/Close");
  EXPECT_EQ(Events(trace, "generalhint_click").size(), 2u);
  EXPECT_TRUE(Events(trace, "hint2_click").empty()) << "closing traces no choice";
}

// A level opened from the command line starts like one picked in the menu.
class LaunchLevelTest : public PlayEventsTest {
 protected:
  void Started() override { LaunchRequest::Set({3, false}); }
};

TEST_F(LaunchLevelTest, StartsItsClockAndTracesItsStartSoTheEndReportsTheLevelsLength) {
  pel::ScopedTraceCapture trace;
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Frames(2);
  ASSERT_EQ(rt().activeSceneIndex(), 1);
  EXPECT_EQ(Globals::Instance()->levelIndex, 2);
  const auto starts = Events(trace, "start_stage");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].Text("stageid"), "3");
  EXPECT_NE(TimeManager::instance()->Stage_Time(), 0);
  EXPECT_EQ(*Vendor::RecordCheckPointTime, Vendor::GetTimeStamp());

  Wait(3);
  Press("Canvas/SkipButton");
  const auto ends = Events(trace, "end_stage");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].Text("stageid"), "3");
  EXPECT_LE(std::stoi(ends[0].Text("time")), 4) << "seconds played, not the Unix time";
}

}  // namespace
