// Every way into a level, through the real menu and play scenes and their buttons: each one
// begins the level, and each does exactly what its way does beyond tha
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/Globals.h"
#include "game/flow/LaunchRequest.h"
#include "game/hints/HintManager.h"
#include "monetization/Vendor.h"
#include "services/TimeManager.h"
#include "support/EngineTest.h"

namespace {

constexpr int kHealthNoticeFrames = 95;  // the health notice stays 1.5 s
constexpr std::int64_t kUntouched = 11;  // a time stamp no clock of this run reads

class LevelStartTest : public pel::test::EngineTest {
 protected:
  void SetUp() override {
    setenv("PELMORA_NO_BROWSER", "1", 1);
    EngineTest::SetUp();
  }
  void Started() override { LaunchRequest::Set(launch_); }

  void Press(const std::string& path) {
    ASSERT_TRUE(pel::EventSystem::current()->PressPath(path)) << path;
    Frames(2);
  }
  // A new run with progress stored and the privacy terms accepted before, left at the ready menu.
  void ReadyMenu(int progress) {
    pel::Prefs::SetInt("game01", progress);
    pel::Prefs::SetInt(Vendor::Privacy, 0);
    ASSERT_TRUE(rt().LoadSceneNow(0));
    Frames(kHealthNoticeFrames);
    ASSERT_EQ(rt().activeSceneIndex(), 0);
  }
  // The ready menu, then Play: in the play scene with the level running.
  void Playing(int progress) {
    ReadyMenu(progress);
    Press("Canvas/Menu/PlayButton");
    ASSERT_EQ(rt().activeSceneIndex(), 1);
    Frames(2);
  }
  // Marks every clock and flag a level start may touch, and a running first hint, so the test
  // sees which of them the way in set and which it left alone.
  static void MarkState() {
    *Vendor::RecordCheckPointTime = kUntouched;
    *Vendor::CheckPointFVHasShown = true;
    *Vendor::CheckPointRVHasShown = true;
    *Vendor::RecordDistanceLastNLTime = kUntouched;
    if (TimeManager* tm = TimeManager::instance()) tm->Stage_Time(kUntouched);
    HintManager::instance()._hintTimeHandeler = std::make_shared<TimerHandler>();
  }
  static std::string LevelButton(int levelIndex) {
    char name[64];
    std::snprintf(name, sizeof name, "Canvas/LevelPage%d/Card/Grid/Level%02d", levelIndex / 16 + 1, levelIndex + 1);
    return name;
  }

  LaunchRequest launch_;
};

TEST_F(LevelStartTest, EveryWayIntoALevelBeginsItAndDoesWhatOnlyThatWayDoes) {
  struct Way {
    const char* name;
    std::function<void()> before;  // brings the game to where the way is taken
    std::function<void()> enter;   // takes it, through the frame loop
    int level;                     // the level index it opens
    bool tracesStart;              // "start_stage" with the level number
    bool startsHomeClock;          // the next-level/retry clock of the home rule
    bool resetsHints;              // a running hint ends
  };
  const Way ways[] = {
      {"the menu's Play", [this] { ReadyMenu(2); }, [this] { Press("Canvas/Menu/PlayButton"); }, 2, true, false, false},
      {"a level button",
       [this] {
         ReadyMenu(5);
         Press("Canvas/Menu/LevelsButton");
       },
       [this] { Press(LevelButton(3)); }, 3, true, false, false},
      {"Next on the level-complete card",
       [this] {
         Playing(0);
         Press("Canvas/SkipButton");
         Frames(60);  // the card takes presses once it has settled
       },
       [this] { Press("Canvas/AfterGameUI/Next"); }, 1, true, true, true},
      {"retry", [this] { Playing(4); }, [this] { Press("Canvas/RetryButton"); }, 4, false, true, true},
      {"--level 7",
       [this] {
         launch_.level = 7;
         Restart();
         pel::Prefs::SetInt(Vendor::Privacy, 0);
       },
       [this] {
         ASSERT_TRUE(rt().LoadSceneNow(0));
         Frames(2);
       },
       6, true, false, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    launch_ = {};
    Restart();
    pel::Prefs::DeleteAll();
    way.before();
    MarkState();
    pel::ScopedTraceCapture trace;
    way.enter();

    ASSERT_EQ(rt().activeSceneIndex(), 1);
    ASSERT_NE(Globals::Instance(), nullptr);
    EXPECT_EQ(Globals::Instance()->levelIndex, way.level);
    EXPECT_NE(rt().FindWithTag("level"), nullptr) << "the level is made";
    const std::int64_t now = Vendor::GetTimeStamp();
    // What every way does: the level's ad state starts over, and so does the stage clock.
    EXPECT_NEAR(*Vendor::RecordCheckPointTime, now, 1);
    EXPECT_FALSE(*Vendor::CheckPointFVHasShown);
    EXPECT_FALSE(*Vendor::CheckPointRVHasShown);
    ASSERT_NE(TimeManager::instance(), nullptr);
    EXPECT_NEAR(TimeManager::instance()->Stage_Time(), now, 1);
    // What each way does of its own.
    std::vector<std::string> starts;
    for (auto& r : trace.OfKind("event"))
      if (r.Text("name") == "start_stage") starts.push_back(r.Text("stageid"));
    if (way.tracesStart) {
      EXPECT_EQ(starts, std::vector<std::string>{std::to_string(way.level + 1)});
    } else {
      EXPECT_TRUE(starts.empty()) << starts.size() << " start_stage traced";
    }
    if (way.startsHomeClock) {
      EXPECT_NEAR(*Vendor::RecordDistanceLastNLTime, now, 1);
    } else {
      EXPECT_EQ(*Vendor::RecordDistanceLastNLTime, kUntouched) << "the home clock is left as it was";
    }
    EXPECT_EQ(HintManager::instance()._hintTimeHandeler == nullptr, way.resetsHints);
    HintManager::instance()._hintTimeHandeler.reset();
  }
}

}  // namespace
