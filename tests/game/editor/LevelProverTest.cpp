// Proving a level the player made: the level check's probes run as headless runs of the game.
// A level whose idea is needed is proven; one with a bypass is refused, naming the probe that
// won without the idea.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/editor/LevelProver.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

// The zone lies at the bottom of a pit between two grey blocks: a plank or a blob rests on the
// blocks, and only a shape narrow enough for the pit reaches the zone.
UserLevel PitLevel() {
  UserLevel l;
  l.name = "The pit";
  l.parts = {{PartKind::Wall, -5, 0, 1, 30, 0, 3},
             {PartKind::Wall, 5, 0, 1, 30, 0, 3},
             {PartKind::Ground, 0, -7.3f, 11, 2.6f, 0, 3},
             {PartKind::Obstacle, -2.4f, -4.5f, 2.8f, 3, 0, 3},
             {PartKind::Obstacle, 2.4f, -4.5f, 2.8f, 3, 0, 3},
             {PartKind::FinishZone, 0, -5.35f, 1.8f, 1.3f, 0, 2}};
  SolutionStep draw;
  const float cx = 0, cy = 1.5f, h = 0.45f;
  const LevelPoint corners[] = {{cx - h, cy + h}, {cx + h, cy + h}, {cx + h, cy - h}, {cx - h, cy - h}};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 9; ++i) {
      const LevelPoint a = corners[k], b = corners[(k + 1) % 4];
      const float t = static_cast<float>(i) / 9;
      draw.outline.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  l.solution = {draw};
  return l;
}

class Proving : public EngineTest {};

TEST_F(Proving, ALevelThatNeedsItsIdeaIsProvenAndOneWithABypassIsRefusedNamingTheProbe) {
  struct Case {
    const char* what;
    UserLevel level;
    bool proven;
    const char* failed;
  };
  // The same solution, but the blocks are gone and the zone is as wide as the level: a plank
  // dropped anywhere fills it.
  UserLevel bypass = PitLevel();
  bypass.name = "Wide zone";
  bypass.parts.resize(3);
  bypass.parts.push_back({PartKind::FinishZone, 0, -5.35f, 9, 1.3f, 0, 2});
  std::vector<Case> cases = {{"the pit", PitLevel(), true, ""}, {"a bypass", bypass, false, "plank high"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelProver prover;
    std::string error;
    ASSERT_TRUE(prover.Start(c.level, PEL_GAME_BINARY, 4, error)) << error;
    EXPECT_TRUE(prover.running());
    int polls = 0;
    while (prover.running()) {
      prover.Poll();  // never blocks: the editor calls it once a frame
      ++polls;
      EXPECT_LE(prover.done(), prover.total());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(polls, 1) << "the runs go on while the caller does other things";
    ASSERT_EQ(prover.done(), prover.total());
    for (const auto& r : prover.results()) {
      EXPECT_TRUE(r.ran) << r.name << ": " << r.error;
      if (r.name == "solution" || r.name.rfind("jitter", 0) == 0) {
        EXPECT_TRUE(r.won) << r.name;
      }
    }
    EXPECT_EQ(prover.proven(), c.proven);
    EXPECT_EQ(prover.failedProbe(), c.failed);
  }
}

TEST_F(Proving, ALevelWithoutASolutionCannotStart) {
  UserLevel level = PitLevel();
  level.solution.clear();
  LevelProver prover;
  std::string error;
  EXPECT_FALSE(prover.Start(level, PEL_GAME_BINARY, 2, error));
  EXPECT_NE(error.find("no solution"), std::string::npos);
  EXPECT_FALSE(prover.running());
}

}  // namespace
}  // namespace pel::test
