// Every level's stage hint is a real solution: hint 2's outlines, traced with the pointer as a
// player would (with the level's own taps and waits between them), win the level on their own.
#include <gtest/gtest.h>

#include "HintFixture.h"
#include "game/flow/Autoplay.h"

namespace pel::test {
namespace {

using hints_test::HintTest;

TEST_F(HintTest, TracingHintTwosOutlinesWinsEveryLevel) {
  const int levels = static_cast<int>(Globals::Instance()->levelsList.size());
  ASSERT_GT(levels, 0);
  for (int level = 0; level < levels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level + 1));
    OpenLevel(level);
    TakeHint(2);
    int traced = 0;
    for (const Autoplay::Step& step : Autoplay::SolutionSteps(level)) {
      switch (step.kind) {
        case Autoplay::Step::Kind::Draw: {
          GameObject* outline = PresentedOutline();
          ASSERT_NE(outline, nullptr) << "no outline to trace for step " << traced + 1;
          TraceOutline(outline);
          Frames(2);
          ++traced;
          break;
        }
        case Autoplay::Step::Kind::Tap:
          Input::Press(Screen(step.point));
          Frames(1);
          Input::Release(Screen(step.point));
          Frames(1);
          break;
        case Autoplay::Step::Kind::Wait: Frames(static_cast<int>(step.seconds * 60 + 0.5)); break;
      }
    }
    EXPECT_EQ(PresentedOutline(), nullptr) << "every outline was traced";
    EXPECT_EQ(hints().Hintstate(), HINTSTATE::None);
    for (int f = 0; f < 60 * 20 && !manager()->gamesHasFinished; ++f) Frames(1);
    EXPECT_TRUE(manager()->gamesHasFinished) << "the traced solution did not complete the level";
  }
}

}  // namespace
}  // namespace pel::test
