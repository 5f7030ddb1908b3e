// Proving a level the player made: the level check's probes run as headless runs of the game.
// A level whose idea is needed is proven; one with a bypass is refused, naming the probe that
// won without the idea.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "game/editor/LevelFile.h"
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

// A draw step of the outline of a box, corners clockwise from the top left, nine points a side.
SolutionStep BoxDraw(float cx, float cy, float w, float h) {
  SolutionStep draw;
  const LevelPoint corners[] = {{cx - w / 2, cy + h / 2},
                                {cx + w / 2, cy + h / 2},
                                {cx + w / 2, cy - h / 2},
                                {cx - w / 2, cy - h / 2}};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 9; ++i) {
      const LevelPoint a = corners[k], b = corners[(k + 1) % 4];
      const float t = static_cast<float>(i) / 9;
      draw.outline.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  return draw;
}

// A gap of 3.8 units between two pillars, the zone at the top of the gap: only a plank wider
// than the gap rests in it. Whatever random shapes fall in goes through to the floor far below;
// a plank as wide as the level is held up high by two posts by the walls.
UserLevel BridgeLevel(float plank) {
  UserLevel l;
  l.name = "The bridge";
  l.parts = {{PartKind::Wall, -5, 0, 1, 30, 0, 3},
             {PartKind::Wall, 5, 0, 1, 30, 0, 3},
             {PartKind::Ground, 0, -7.3f, 11, 2.6f, 0, 3},
             {PartKind::Obstacle, -3.2f, -3.5f, 2.6f, 5, 0, 3},
             {PartKind::Obstacle, 3.2f, -3.5f, 2.6f, 5, 0, 3},
             {PartKind::Obstacle, -4.1f, 0, 0.6f, 0.5f, 0, 3},
             {PartKind::Obstacle, 4.1f, 0, 0.6f, 0.5f, 0, 3},
             {PartKind::FinishZone, 0, -0.75f, 1.8f, 0.7f, 0, 2}};
  l.solution = {BoxDraw(0, 1.5f, plank, 0.5f)};
  return l;
}

// The pit's solution, but the blocks are gone and the zone is as wide as the level: a plank
// dropped anywhere fills it.
UserLevel WideZoneLevel() {
  UserLevel l = PitLevel();
  l.name = "Wide zone";
  l.parts.resize(3);
  l.parts.push_back({PartKind::FinishZone, 0, -5.35f, 9, 1.3f, 0, 2});
  return l;
}

class Proving : public EngineTest {};

// One proof per case, each as the editor runs it (four runs at a time, polled without blocking).
// Every way a level can fall short is named: a shortcut probe that wins, a step the solution does
// not need, random shapes in the sky that win too often, a careful hand that loses too often.
TEST_F(Proving, ALevelIsProvenOnlyWhenEveryProbeAndBothSharesPassAndTheResultNamesWhatFailed) {
  struct Case {
    const char* what;
    UserLevel level;
    bool proven;
    const char* failed;  // the named probe, or the start of a share's try names
  };
  // The pit: the zone at the bottom of a pit between two grey blocks, which a plank or a blob
  // cannot reach; but small random shapes fall straight in.
  UserLevel pit = PitLevel();
  UserLevel bypass = WideZoneLevel();
  // The bridge with a box drawn first up in the left corner, which the win does not need.
  UserLevel spare = BridgeLevel(5.8f);
  spare.name = "Spare step";
  spare.solution.insert(spare.solution.begin(), BoxDraw(-3.6f, 5, 0.6f, 0.6f));
  std::vector<Case> cases = {
      {"the bridge", BridgeLevel(5.8f), true, ""},
      {"a bypass", bypass, false, "plank high"},
      {"a step not needed", spare, false, "without 1"},
      {"open to the sky", pit, false, "sky "},
      // A plank barely wider than the gap: drawn exactly it bridges it, a careful hand's
      // smaller or shifted copy drops through.
      {"no room for a hand", BridgeLevel(4.0f), false, "careful hand "},
  };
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
    int hand = 0, sky = 0, without = 0;
    std::string won;
    for (const auto& r : prover.results()) {
      EXPECT_TRUE(r.ran) << r.name << ": " << r.error;
      if (r.name == "solution") {
        EXPECT_TRUE(r.won);
      }
      hand += r.share == LevelProver::Share::Hand;
      sky += r.share == LevelProver::Share::Sky;
      without += r.name.rfind("without ", 0) == 0;
      if (r.won) won += r.name + ", ";
    }
    EXPECT_EQ(hand, LevelProver::kHandTries);
    EXPECT_EQ(sky, LevelProver::kSkyTries);
    EXPECT_EQ(without, c.level.solution.size() > 1 ? static_cast<int>(c.level.solution.size()) : 0);
    EXPECT_EQ(prover.proven(), c.proven) << "won: " << won << " hand " << prover.ShareWon(LevelProver::Share::Hand)
                                         << ", sky " << prover.ShareWon(LevelProver::Share::Sky);
    EXPECT_EQ(prover.failedProbe().rfind(c.failed, 0), 0u) << prover.failedProbe();
    if (!*c.failed) {
      EXPECT_EQ(prover.failedProbe(), "");
    }
  }
}

// The plays the shares are made of, without running them: a careful hand's copies lie within the
// hand's reach of the solution and come within half a second of its time, each try its own but
// the same on every proof; the random shapes lie in the play area, outside every part.
TEST(ProverPlays, HandCopiesStayWithinTheHandsReachAndSkyShapesStayClearOfTheParts) {
  const UserLevel level = BridgeLevel(5.8f);
  const std::vector<LevelProver::Probe> probes = LevelProver::ProbesOf(level);
  ASSERT_EQ(probes.size(), LevelProver::ProbesOf(level).size());
  const auto centre = [](const std::vector<LevelProver::Op>& ops) {
    float x = 0, y = 0;
    for (const auto& o : ops) x += o.x, y += o.y;
    return LevelPoint{x / static_cast<float>(ops.size()), y / static_cast<float>(ops.size())};
  };
  const auto span = [](const std::vector<LevelProver::Op>& ops) {
    float lo = 1e9f, hi = -1e9f;
    for (const auto& o : ops) lo = std::min(lo, o.x), hi = std::max(hi, o.x);
    return hi - lo;
  };
  std::vector<float> shifts;
  int hands = 0, skies = 0;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const LevelProver::Probe& p = probes[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.script, LevelProver::ProbesOf(level)[i].script) << "seeded: the same on every proof";
    if (p.share == LevelProver::Share::Hand) {
      ++hands;
      ASSERT_FALSE(p.ops.empty());
      EXPECT_GE(p.ops.front().frame, 40 - 30);
      EXPECT_LE(p.ops.front().frame, 40 + 30);
      const LevelPoint c = centre(p.ops);
      const float off = std::hypot(c.x - 0, c.y - 1.5f);
      EXPECT_LE(off, 0.5f + 0.3f + 0.05f);
      shifts.push_back(off);
      EXPECT_GE(span(p.ops), 5.8f * 0.85f * std::cos(10 * 3.14159f / 180) - 0.6f);
      EXPECT_LE(span(p.ops), 5.8f * 1.15f + 0.6f);
    } else if (p.share == LevelProver::Share::Sky) {
      ++skies;
      int strokes = 0;
      for (const auto& o : p.ops) {
        strokes += o.kind == LevelProver::Op::Kind::Down;
        EXPECT_LT(std::abs(o.x), 4.5f);
        EXPECT_GT(o.y, -6.6f);
        EXPECT_LT(o.y, 6.4f);
        for (const LevelPart& part : level.parts) {
          if (part.kind == PartKind::FinishZone) continue;
          const bool inside = std::abs(o.x - part.x) < part.width / 2 && std::abs(o.y - part.y) < part.height / 2;
          EXPECT_FALSE(inside) << o.x << ", " << o.y << " in a part at " << part.x << ", " << part.y;
        }
      }
      EXPECT_GE(strokes, 1);
      EXPECT_LE(strokes, 3);
    }
  }
  EXPECT_EQ(hands, LevelProver::kHandTries);
  EXPECT_EQ(skies, LevelProver::kSkyTries);
  std::sort(shifts.begin(), shifts.end());
  EXPECT_EQ(std::adjacent_find(shifts.begin(), shifts.end()), shifts.end()) << "each try is its own";
  EXPECT_GT(shifts.back(), 0.1f) << "the copies are moved";
}

// A run that does not end normally says nothing about the level: the proof is refused and names
// the run and why, even when the trace it left shows a win. Each "game" here is a small program
// that leaves the trace of a win (or none) and then ends as the case says.
TEST_F(Proving, ARunThatFailsOrCrashesFailsTheProofWithItsReasonNeverPassesIt) {
  struct Case {
    const char* what;
    const char* ending;  // shell commands after the winning trace is written; null: no program
    bool writesTrace;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"no such program", nullptr, false, "could not be started"},
      {"a crash after the win", "kill -SEGV $$", true, "crashed (signal 11"},
      {"a failure after the win", "exit 3", true, "exit code 3"},
      {"no trace", "exit 0", false, "left no trace"},
  };
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "pelmora-prover-fakes";
  std::filesystem::create_directories(folder);
  UserLevel level = PitLevel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string program = (folder / (std::string("game-") + std::to_string(&c - cases.data()))).string();
    if (c.ending) {
      std::ofstream out(program);
      out << "#!/bin/sh\n"
             "while [ $# -gt 0 ]; do [ \"$1\" = --trace ] && trace=$2; shift; done\n";
      if (c.writesTrace) out << "echo '{\"frame\":9,\"kind\":\"event\",\"name\":\"user_level_end\"}' > \"$trace\"\n";
      out << c.ending << "\n";
      out.close();
      std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    LevelProver prover;
    std::string error;
    ASSERT_TRUE(prover.Start(level, program, 4, error)) << error;
    prover.Wait();
    ASSERT_TRUE(prover.finished());
    EXPECT_FALSE(prover.proven());
    for (const auto& r : prover.results()) {
      EXPECT_FALSE(r.ran) << r.name;
      EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.name << ": " << r.error;
    }
    EXPECT_EQ(prover.failure().rfind("solution: ", 0), 0u) << prover.failure();
    EXPECT_NE(prover.failure().find(c.reason), std::string::npos) << prover.failure();
    EXPECT_EQ(prover.failedProbe(), "solution");
  }
  std::filesystem::remove_all(folder);
}

// The browser check (tests/web/prove_in_browser.py) proves the bridge and the wide zone from
// these files in the page; they must stay the very levels proven and refused above.
TEST(ProverPlays, TheBrowserChecksLevelsAreTheLevelsProvenHere) {
  for (const UserLevel& level : {BridgeLevel(5.8f), WideZoneLevel()}) {
    SCOPED_TRACE(level.name);
    const std::string path = std::string(PEL_SOURCE_DIR) + "/tests/web/levels/" + level.name + ".json";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, LevelFile::Write(level)) << "write it again from this test's level";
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
