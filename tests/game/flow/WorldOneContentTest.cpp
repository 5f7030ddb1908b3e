// The authored World 1 checked as data: every level loads as a level with finish zones, and its
// stage hint entry holds outlines a finger can draw with one shape's ink.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "game/flow/Autoplay.h"
#include "game/flow/FinishTrigger.h"
#include "game/flow/Globals.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

// Both tests read data without playing a level. The first walks the level list held by the Globals
// prefab and sets each level's finish zones against the solution outlines found under the same
// index; the second searches the raw text of two language tables.
class WorldOne : public EngineTest {};

TEST_F(WorldOne, EveryLevelIsATaggedLevelWithZonesAndADrawableSolution) {
  auto globalsTpl = Template::Load("Prefabs/Globals");
  ASSERT_TRUE(globalsTpl && globalsTpl->root());
  Globals* globals = globalsTpl->root()->GetComponent<Globals>();
  ASSERT_NE(globals, nullptr);
  ASSERT_EQ(globals->levelsList.size(), 32u);
  for (std::size_t i = 0; i < globals->levelsList.size(); ++i) {
    const Prefab& level = globals->levelsList[i];
    SCOPED_TRACE(level.path);
    // A failed ASSERT leaves the whole test, so later levels go unchecked; a failed EXPECT lets
    // the loop go on.
    ASSERT_TRUE(level) << "loads";
    EXPECT_EQ(level.root()->tag(), "level");
    EXPECT_EQ(level.asset->errorCount(), 0);
    const auto zones = level.root()->GetComponentsInChildren<FinishTrigger>(true);
    EXPECT_GE(zones.size(), 1u);
    EXPECT_LE(zones.size(), 4u);
    for (FinishTrigger* z : zones) EXPECT_TRUE(z->fillImage) << "each zone has its fill picture";

    // The position in levelsList, from 0, is the hint key, so reordering levels means moving their
    // hints too.
    const auto outlines = Autoplay::SolutionOutlines(static_cast<int>(i));
    ASSERT_FALSE(outlines.empty()) << "stage hint key " << i;
    // A level with one zone may use two outlines, one with four zones five.
    EXPECT_LE(outlines.size(), zones.size() + 1);
    for (const auto& outline : outlines) {
      EXPECT_GT(outline.size(), 5u) << "more than five points, or the shape is removed";
      EXPECT_LE(outline.size(), 100u) << "one shape's ink is 100 points";
      // Starts at 1 to compare neighbours: a step of (0.03, 0.03) is about 0.042 long and fails.
      for (std::size_t k = 1; k < outline.size(); ++k) {
        const float d = std::hypot(outline[k].x - outline[k - 1].x, outline[k].y - outline[k - 1].y);
        EXPECT_GT(d, 0.05f) << "samples this close are dropped";
      }
      for (const Vec2& p : outline) {
        EXPECT_LT(std::abs(p.x), 4.5f) << "inside the view";
        EXPECT_GT(p.y, -6.0f) << "above the ground and the bottom buttons";
        EXPECT_LT(p.y, 6.2f) << "below the top bar";
      }
    }
  }
}

TEST_F(WorldOne, ThePhrasesExistInEnglishAndSimplifiedChinese) {
  for (const char* table : {"Localization/en", "Localization/zh-Hans"}) {
    SCOPED_TRACE(table);
    auto text = rt().resources().ReadText(table, ".json");
    ASSERT_TRUE(text);
    // The escaped quotes make a key match whole; the placeholder has none because it may sit
    // inside longer text.
    for (const char* phrase : {"\"CantCollide\"", "\"RedZone\"", "\"LevelTitle\"", "{[LEVEL]}", "\"LevelComplete\""})
      EXPECT_NE(text->find(phrase), std::string::npos) << phrase;
  }
}

}  // namespace
}  // namespace pel::test
