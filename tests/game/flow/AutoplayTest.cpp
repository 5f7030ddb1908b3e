// The self-playing demo over the game's own two worlds: every level in levelsList is played
// from its solution steps and must complete within 30 s of game time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/platform/Prefs.h"
#include "game/flow/Autoplay.h"
#include "game/flow/Globals.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/Manager.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class AutoplayOverWorldOne : public EngineTest {
 protected:
  void Started() override {
    LaunchRequest launch;
    launch.autoplay = true;
    if (const char* from = std::getenv("PELMORA_AUTOPLAY_FROM")) launch.level = std::atoi(from);
    LaunchRequest::Set(launch);
  }
};

TEST_F(AutoplayOverWorldOne, CompletesEveryLevelWithinThirtySecondsOfGameTime) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Globals* globals = Globals::Instance();
  ASSERT_NE(globals, nullptr);
  const int levels = static_cast<int>(globals->levelsList.size());
  ASSERT_EQ(levels, 32) << "two worlds of sixteen levels";
  Autoplay* autoplay = globals->GetComponent<Autoplay>();
  ASSERT_NE(autoplay, nullptr) << "the autoplay launch option rides on Globals";

  const int first = LaunchRequest::Current().level > 0 ? LaunchRequest::Current().level - 1 : 0;
  const int frameLimit = (levels - first) * 40 * 60;
  for (int f = 0; f < frameLimit && !autoplay->finished(); ++f) Frames(1);
  ASSERT_TRUE(autoplay->finished());

  ASSERT_EQ(static_cast<int>(autoplay->runs().size()), levels - first);
  for (std::size_t i = 0; i < autoplay->runs().size(); ++i) {
    const Autoplay::LevelRun& run = autoplay->runs()[i];
    EXPECT_EQ(run.levelIndex, first + static_cast<int>(i));
    EXPECT_TRUE(run.completed) << "level " << run.levelIndex + 1;
    EXPECT_LT(run.seconds, 30.0) << "level " << run.levelIndex + 1;
  }
  // Next after the last level goes back to the menu, and the progress holds every level.
  Frames(2);
  EXPECT_EQ(rt().activeSceneIndex(), 0);
  EXPECT_EQ(Prefs::GetInt("game01", 0), levels);
}

// The autoplay plays a level's steps from Levels/Solutions: the wedge level is two outlines,
// drawn in order, each outline of its stage hint entry.
TEST_F(AutoplayOverWorldOne, PlaysTheStepsOfTheShippedSolutions) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  const auto outlines = Autoplay::SolutionOutlines(11);
  const auto steps = Autoplay::SolutionSteps(11);
  ASSERT_EQ(outlines.size(), 2u);
  ASSERT_EQ(steps.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(steps[static_cast<std::size_t>(i)].kind, Autoplay::Step::Kind::Draw);
    EXPECT_EQ(steps[static_cast<std::size_t>(i)].outline, i);
  }
  // Level 22: a plank over the pit, a wait for the ball, a tap on the plank, a shape dropped in.
  const auto pit = Autoplay::SolutionSteps(21);
  ASSERT_EQ(pit.size(), 4u);
  EXPECT_EQ(pit[0].kind, Autoplay::Step::Kind::Draw);
  EXPECT_EQ(pit[1].kind, Autoplay::Step::Kind::Wait);
  EXPECT_DOUBLE_EQ(pit[1].seconds, 2.0);
  EXPECT_EQ(pit[2].kind, Autoplay::Step::Kind::Tap);
  EXPECT_NEAR(pit[2].point.x, 0.f, 1e-4f);
  EXPECT_NEAR(pit[2].point.y, -1.75f, 1e-4f);
  EXPECT_EQ(pit[3].kind, Autoplay::Step::Kind::Draw);
  EXPECT_EQ(pit[3].outline, 1);
}

// A second autoplay run on the same data folder starts where the menu's Play would, and the
// level it traces is the level it plays.
class AutoplayOnStoredProgress : public EngineTest {
 protected:
  void Started() override { LaunchRequest::Set({0, true}); }
};

TEST_F(AutoplayOnStoredProgress, StartsAtTheFirstLevelNotCompletedOrAtLevelOneWhenAllAre) {
  struct Case {
    const char* what;
    int stored;
    int firstLevelIndex;
  };
  ASSERT_TRUE(rt().LoadSceneNow(0));
  const int count = static_cast<int>(Globals::Instance()->levelsList.size());
  constexpr int kEvery = -1000;  // stands for the level count
  const Case cases[] = {
      {"eight levels done", 8, 8},
      {"every level done", kEvery, 0},
      {"stored below zero", -16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prefs::SetInt("game01", c.stored == kEvery ? count : c.stored);
    Restart();
    ScopedTraceCapture trace;
    ASSERT_TRUE(rt().LoadSceneNow(0));
    Autoplay* autoplay = Globals::Instance()->GetComponent<Autoplay>();
    ASSERT_NE(autoplay, nullptr);
    for (int f = 0; f < 40 * 60 && autoplay->runs().empty(); ++f) Frames(1);
    ASSERT_EQ(autoplay->runs().size(), 1u);
    EXPECT_EQ(autoplay->runs()[0].levelIndex, c.firstLevelIndex);
    EXPECT_TRUE(autoplay->runs()[0].completed);
    std::vector<std::string> started;
    for (auto& r : trace.OfKind("event"))
      if (r.Text("name") == "start_stage") started.push_back(r.Text("stageid"));
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.front(), std::to_string(c.firstLevelIndex + 1));
  }
}

// A level without a finish zone can never be won: the demo gives up on it, and a headless run
// ends with a failure status instead of reporting success.
class AutoplayOnAnUnwinnableLevel : public EngineTest {
 protected:
  std::string ResourceArea() override { return "flow"; }
  void Started() override { LaunchRequest::Set({3, true}); }  // FlowTest/EmptyLevel
};

TEST_F(AutoplayOnAnUnwinnableLevel, GivesUpAtTheTimeLimitAndFailsTheHeadlessRun) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Autoplay* autoplay = Globals::Instance()->GetComponent<Autoplay>();
  ASSERT_NE(autoplay, nullptr);
  autoplay->levelTimeLimit = 2;
  for (int f = 0; f < 10 * 60 && !autoplay->finished(); ++f) Frames(1);
  ASSERT_TRUE(autoplay->finished());
  ASSERT_EQ(autoplay->runs().size(), 1u);
  EXPECT_FALSE(autoplay->runs()[0].completed);
  EXPECT_TRUE(log_->Contains("[Autoplay] level 3 was not completed within 2 s"));
  EXPECT_TRUE(rt().quitRequested());
  EXPECT_TRUE(rt().runFailed());
}

}  // namespace
}  // namespace pel::test
