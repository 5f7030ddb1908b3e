// Both hints through the frame loop: the hint panel, a rewarded video on the stand-in ad network
// (watched to the end or closed early), then hint 1's timed display or hint 2's traced outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HintFixture.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Localization.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/GameEntry.h"
#include "game/hints/StageHint.h"
#include "game/shapes/Line.h"
#include "monetization/Vendor.h"
#include "services/PelmoraSetting.h"

namespace pel::test {
namespace {

using hints_test::HintTest;

// Each case gives an outline, a distance and the points worked out by hand. For d 0.5 the edge
// from (0, 0) to (1, 0) points along +x, its right-hand normal is (0, -1), so the first point
// moves to (0, -0.5). The last point's edge runs back to the first.
TEST(HintPath, ScalePathPushesEachPointAlongItsOutgoingEdgesRightHandNormal) {
  struct Case {
    const char* what;
    std::vector<Vec2> outline;
    float d;
    std::vector<Vec2> expected;
  };
  // The sign of the growth comes from the winding alone: the same d of 0.5 pushes a
  // counter-clockwise square out and a clockwise one in. In the third case the closing edge from
  // (1, 1) to (0, 0) has the normal (-0.707, 0.707), which moves its point to (0.293, 1.707).
  const std::vector<Case> cases = {
      {"a counter-clockwise square grows outward",
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       0.5f,
       {{0, -0.5f}, {1.5f, 0}, {1, 1.5f}, {-0.5f, 1}}},
      {"a clockwise square shrinks inward",
       {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
       0.5f,
       {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}}},
      {"a zero-length edge leaves its point in place",
       {{0, 0}, {0, 0}, {1, 0}, {1, 1}},
       1.0f,
       {{0, 0}, {0, -1}, {2, 0}, {0.29289322f, 1.70710678f}}},
  };
  for (const Case& c : cases) {
    const std::vector<Vec2> got = HintManager::ScalePath(c.d, c.outline);
    // A different point count must stop the test here, since the loop below indexes both lists by
    // the same i.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.expected[i].x, 1e-5f) << c.what << " point " << i;
      EXPECT_NEAR(got[i].y, c.expected[i].y, 1e-5f) << c.what << " point " << i;
    }
  }
}

// Level 2 of world 1 (index 1) has two solution templates; a plain box is the player's shape.
const std::vector<Vec2> kPlayerBox = {{-3.5f, 3.0f}, {-2.5f, 3.0f}, {-2.5f, 2.4f}, {-2.2f, 2.0f},
                                      {-2.5f, 1.6f}, {-3.5f, 1.6f}, {-3.5f, 2.5f}};

// The player's drawn shapes that show now (taps on buttons leave empty strokes behind, which
// are no shapes).
int LiveShapes() {
  // An entry counts only if its handle still holds an object, it has a Line, it is not about to be
  // destroyed, it is active and it has at least 6 points. A shape hidden by a hint is therefore
  // not counted, though it still exists.
  int n = 0;
  for (const auto& shape : Pelmora::GameEntry::Instance()->linesObjects) {
    const Line* line = shape ? shape->GetComponent<Line>() : nullptr;
    if (line && !shape->isDestroyPending() && shape->activeInHierarchy() && line->points && line->points->size() >= 6)
      ++n;
  }
  return n;
}

// The notification line, when it shows, and the phrase it shows.
std::string NotificationPhrase() {
  Manager* m = Manager::Instance();
  // A hidden or missing line gives the empty string, so a phrase left over from an earlier notice
  // is not taken for one on show.
  if (!m || !m->notificationText || !m->notificationText->gameObject()->activeInHierarchy()) return "";
  auto* localized = m->notificationText->gameObject()->GetComponent<LocalizedText>();
  // The phrase key is compared rather than the shown text, so the checks do not hang on the
  // wording of a translation.
  return localized ? localized->phrase : "";
}

TEST_F(HintTest, HintOneShowsTheSolutionWithBarAndCountdownAndHidesThePlayersShapesForItsTime) {
  OpenLevel(1);
  Draw(kPlayerBox);
  Frames(10);
  // One shape must show before the hint; otherwise the zero expected below would prove nothing
  // about hiding.
  ASSERT_EQ(LiveShapes(), 1);

  TakeHint(1);
  EXPECT_EQ(hints().type, HintCreateType::Hint_One);
  EXPECT_EQ(HintObjects("hint"), 2) << "both solution templates of the stage";
  EXPECT_EQ(LiveShapes(), 0) << "the player's shape is hidden";
  EXPECT_TRUE(manager()->hintbarGroup->activeSelf());
  EXPECT_FALSE(manager()->hintItem->activeSelf()) << "the Hint button hides while a hint shows";
  EXPECT_TRUE(*Vendor::CheckPointRVHasShown);

  // TakeHint ran ~1.5 s of the 30: the bar has drained a little, the countdown says 29.
  const float fill = manager()->hintBarFill->fillAmount;
  // About 1.5 s of 30 leaves a fill near 0.95. The lower bound of 0.9 would be reached only after
  // 3 s.
  EXPECT_LT(fill, 1.0f);
  EXPECT_GT(fill, 0.9f);
  EXPECT_EQ(Localization::Get().GetToken("HINTCOUNT"), "29");

  // 29 s of frames at 60 a second, on top of what TakeHint already ran, carries the display just
  // past its 30 s.
  Frames(60 * 29);
  EXPECT_EQ(HintObjects("hint"), 0) << "the display ends after its time";
  // The count returning to 1 shows that hint 1 only hides the shape; hint 2, by contrast, removes
  // it for good.
  EXPECT_EQ(LiveShapes(), 1) << "and gives the player's shape back";
  EXPECT_FALSE(manager()->hintbarGroup->activeSelf());
  EXPECT_TRUE(manager()->hintItem->activeSelf());
}

TEST_F(HintTest, HintOneCountdownReadsThirtyInTheFirstSecondAndTwentyNineInTheNext) {
  OpenLevel(0);
  // The two halves of TakeHint are called separately here, because its closing 60 frames would
  // already carry the countdown past its first second.
  ASSERT_TRUE(ChooseHint(1));
  // Close exactly at the reward, so the hint starts a known number of frames later.
  FinishVideo(true);
  // FinishVideo's last 30 frames include the 0.3 s reward delay: the hint has run < 1 s.
  EXPECT_EQ(hints().type, HintCreateType::Hint_One);
  EXPECT_EQ(Localization::Get().GetToken("HINTCOUNT"), "30");
  // After FinishVideo the hint has run about 0.2 s (30 frames less the 0.3 s delay). One more
  // second makes about 1.2 s, with 28.8 s left, which reads 29: the countdown rounds up.
  Frames(60);
  EXPECT_EQ(Localization::Get().GetToken("HINTCOUNT"), "29");
}

TEST_F(HintTest, HintOneEndsEarlyAtTheNextTickWhenTheEarlierOneIsReplacedOrThePlayerDraws) {
  struct Case {
    const char* what;
    bool drawInstead;
  };
  for (const Case& c : {Case{"a stroke started during hint 1", true}, Case{"hint 1 chosen again", false}}) {
    SCOPED_TRACE(c.what);
    // Loading the level again gives each case a fresh scene, so nothing of the first case's shapes
    // or hint reaches the second.
    OpenLevel(1);
    Draw(kPlayerBox);
    TakeHint(1);
    ASSERT_EQ(HintObjects("hint"), 2);
    if (c.drawInstead) {
      // Six points, the fewest LiveShapes counts, drawn on the other side of the level from the
      // player's box.
      Draw({{3.0f, 3.0f}, {3.6f, 3.0f}, {3.6f, 2.4f}, {3.3f, 2.1f}, {3.0f, 2.4f}, {2.9f, 2.8f}});
      Frames(2);
      EXPECT_EQ(HintObjects("hint"), 0) << "hint objects gone";
      EXPECT_FALSE(manager()->hintbarGroup->activeSelf()) << "bar hidden";
      EXPECT_EQ(LiveShapes(), 2) << "the old shape visible again, the new one kept";
    } else {
      // The Hint button is hidden while hint 1 shows, so ChooseHint could not tap it; the choice
      // is made through the manager instead.
      ASSERT_TRUE(PickHintChoice(1));
      EXPECT_EQ(HintObjects("hint"), 0) << "the earlier hint ends while the new video plays";
      // The player's shape is back while the video plays, and is hidden again only once the new
      // hint starts.
      EXPECT_EQ(LiveShapes(), 1);
      FinishVideo(true);
      EXPECT_EQ(HintObjects("hint"), 2) << "the new hint starts after its own video";
      EXPECT_EQ(LiveShapes(), 0);
    }
  }
}

TEST_F(HintTest, AVideoClosedBeforeItsRewardGrantsNeitherHint) {
  OpenLevel(1);
  Draw(kPlayerBox);
  for (int which : {1, 2}) {
    SCOPED_TRACE(which);
    // The second pass also depends on a new video having loaded after the first was closed, which
    // the frames at the end of the loop allow for.
    ASSERT_TRUE(ChooseHint(which));
    // The video is closed at about 1.05 s of its 2 s, as soon as the close button can be used, so
    // its reward is never earned.
    FinishVideo(false);
    Frames(30);
    // Neither count can be negative, so a sum of 0 means that hint 1 put up no objects and hint 2
    // left no solid shapes.
    EXPECT_EQ(HintObjects("hint") + HintObjects("shape"), 0);
    EXPECT_EQ(hints().Hintstate(), HINTSTATE::None);
    EXPECT_EQ(LiveShapes(), 1) << "the player's shape is untouched";
    Frames(60);
  }
}

TEST_F(HintTest, HintTwoPresentsEachOutlineInTurnAndSolidifiesItWhenTraced) {
  OpenLevel(1);
  Draw(kPlayerBox);
  TakeHint(2);
  EXPECT_EQ(LiveShapes(), 0) << "hint 2 removes the player's shapes";
  EXPECT_TRUE(hints().IsHintState());
  EXPECT_EQ(hints().Hintstate(), HINTSTATE::Enter_State);
  // The stage is keyed by the level's zero-based index as text, so level 2 is "1".
  EXPECT_EQ(hints().CurLevelIndex(), "1");

  // A stroke that leaves the outline is dropped at once, without the burst.
  GameObject* first = PresentedOutline();
  ASSERT_NE(first, nullptr);
  // The stroke has six points, as many as LiveShapes asks of a shape, so its being dropped comes
  // from where it runs, not from being too short.
  Draw({{-4.2f, 6.5f}, {-3.6f, 6.5f}, {-3.6f, 6.0f}, {-4.2f, 6.0f}, {-4.4f, 6.2f}, {-4.3f, 6.4f}});
  Frames(2);
  EXPECT_EQ(PresentedOutline(), first) << "still waiting for the same outline";
  EXPECT_EQ(HintObjects("shape"), 0);
  EXPECT_EQ(Count("ShapeBurst"), 0) << "no burst for a dropped tracing stroke";
  EXPECT_EQ(NotificationPhrase(), "OffTheDots") << "but a word on why";

  TraceOutline(first);
  Frames(2);
  // The same object turns from hint to solid shape by a change of tag; no new object takes its
  // place, so the pointer taken before tracing stays good for the checks below.
  EXPECT_EQ(first->tag(), "shape") << "the traced outline is now a solid shape";
  EXPECT_EQ(hints().Hintstate(), HINTSTATE::Hint_State);
  GameObject* second = PresentedOutline();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  auto* collider = first->GetComponent<PolygonCollider2D>();
  ASSERT_NE(collider, nullptr);
  // An outline waiting to be traced is a trigger. Once solid it must stop being one, or other
  // bodies would pass through it.
  EXPECT_FALSE(collider->isTrigger());
  EXPECT_TRUE(collider->enabled()) << "no hint settings for the outline: the collider stays";
  EXPECT_FALSE(first->GetComponent<LineRenderer>()->enabled()) << "the dotted outline goes";

  TraceOutline(second);
  Frames(2);
  EXPECT_EQ(hints().Hintstate(), HINTSTATE::None);
  EXPECT_TRUE(hints().CurLevelIndex().empty());
  EXPECT_EQ(HintObjects("shape"), 2);
  // What stays in the level is the two outlines themselves; the strokes that traced them are not
  // kept as well.
  EXPECT_EQ(LiveShapes(), 0) << "the traced strokes themselves are dropped";
}

TEST_F(HintTest, HintTwoChosenDuringHintOneEndsItAndKeepsItsOwnOutlinesPastHintOnesTime) {
  OpenLevel(1);
  TakeHint(1);
  ASSERT_EQ(HintObjects("hint"), 2);
  // Choosing hint 2 resets hint 1, whose end runs at the next tick, before hint 2's video is over.
  ASSERT_TRUE(PickHintChoice(2));
  FinishVideo(true);
  ASSERT_EQ(hints().type, HintCreateType::Hint_Two);
  ASSERT_NE(PresentedOutline(), nullptr);
  TraceOutline(PresentedOutline());
  // 32 s of frames outlast hint 1's 30 s. If its end were still pending, it would run in this
  // stretch and could take hint 2's objects with it.
  Frames(60 * 32);  // past the whole of hint 1's time
  // Only the first of the two outlines was traced, so one solid shape and one outline still
  // waiting must both survive.
  EXPECT_EQ(HintObjects("shape"), 1);
  EXPECT_NE(PresentedOutline(), nullptr);
}

TEST_F(HintTest, ALevelWithoutAStageHintOffersNoHintAndAsksForNoVideo) {
  OpenLevel(1);
  // The stage's entry goes: as for a level shipped without one.
  Pelmora::PelmoraSetting::instance().StageHint->configs.erase("1");
  ASSERT_TRUE(Tap("Canvas/HintButton"));
  for (const char* choice : {"Canvas/HintPanel/Hint1", "Canvas/HintPanel/Hint2"}) {
    // The panel's Find takes a name relative to the panel, so the "Canvas/HintPanel/" prefix is
    // cut off, leaving "Hint1" or "Hint2".
    Transform* t = Runtime::Current().FindObjectOfType<Manager>()->hintPanel->transform().Find(
        std::string(choice).substr(std::string("Canvas/HintPanel/").size()));
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->gameObject()->GetComponent<Button>()->interactable) << choice;
  }
  // The result of the press is ignored on purpose: whether or not the event system accepts it,
  // what counts is that no video comes up.
  EventSystem::current()->PressPath("Canvas/HintPanel/Hint1");
  Frames(3);
  EXPECT_FALSE(adnet::AdNetwork::IsShowingFullScreen());
}

// Test stages (tests/resources/hints): level 1 has three boxes and hint settings of its own
// (size 0.2; the second box's collider off once solid); level 2 lies beyond the hint settings and
// has a box with a collider of its own and a plain one.
class HintTestStages : public HintTest {
 protected:
  // Makes the fixture load its stages from the test resources, so the levels opened below are not
  // the game's own.
  std::string ResourceArea() override { return "hints"; }

  // Traces the presented outline and returns the object it was.
  GameObject* TraceNext() {
    GameObject* outline = PresentedOutline();
    // A fatal gtest assertion cannot be used in a function that returns a value, so the failure is
    // recorded here and null is returned for the caller to check.
    EXPECT_NE(outline, nullptr);
    if (!outline) return nullptr;
    TraceOutline(outline);
    Frames(2);
    return outline;
  }
  // Reads the line's points without their z. It also works after tracing, when the renderer is
  // switched off but still holds its positions.
  static std::vector<Vec2> Outline(GameObject* o) {
    std::vector<Vec2> pts;
    for (const Vec3& p : o->GetComponent<LineRenderer>()->positions()) pts.push_back({p.x, p.y});
    return pts;
  }
  static void ExpectPath(GameObject* o, const std::vector<Vec2>& expected, const char* what) {
    const std::vector<Vec2>& got = o->GetComponent<PolygonCollider2D>()->GetPath(0);
    // A fatal failure here leaves only this helper, not the calling test, but it keeps the loop
    // from reading past the shorter path.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, expected[i].x, 1e-4f) << what << " point " << i;
      EXPECT_NEAR(got[i].y, expected[i].y, 1e-4f) << what << " point " << i;
    }
  }
};

TEST_F(HintTestStages, ThreeOutlinesTracedInTurnLeaveThreeSolidShapesAndEndTheSequence) {
  OpenLevel(0);
  TakeHint(2);
  std::vector<GameObject*> traced;
  for (int i = 0; i < 3; ++i) {
    // The index names the outline now waiting, so it is read before the trace that moves it on.
    EXPECT_EQ(hints().Index(), i);
    traced.push_back(TraceNext());
    ASSERT_NE(traced.back(), nullptr);
    // The level's own hint size widens the tracing area.
    ExpectPath(traced.back(), HintManager::ScalePath(0.2f, Outline(traced.back())), "level hint size");
  }
  EXPECT_EQ(hints().Hintstate(), HINTSTATE::None);
  EXPECT_TRUE(hints().CurLevelIndex().empty());
  // The index goes back to 0 when the sequence ends; it does not stay at 3.
  EXPECT_EQ(hints().Index(), 0);
  EXPECT_EQ(HintObjects("shape"), 3);
  const std::vector<bool> enabled = {true, false, true};
  for (int i = 0; i < 3; ++i) {
    auto* collider = traced[static_cast<std::size_t>(i)]->GetComponent<PolygonCollider2D>();
    // Even the second outline, whose collider is switched off, has stopped being a trigger: the
    // two settings are independent.
    EXPECT_FALSE(collider->isTrigger()) << i;
    EXPECT_EQ(collider->enabled(), enabled[static_cast<std::size_t>(i)])
        << "the level's isEnable for outline " << i + 1;
  }
}

TEST_F(HintTestStages, BeyondTheHintSettingsAnOwnColliderKeepsItsPathAndOthersUseTheDefaultSize) {
  OpenLevel(1);
  TakeHint(2);
  GameObject* own = PresentedOutline();
  ASSERT_NE(own, nullptr);
  // Copied by value before tracing, so that a change made to the collider's path in place would
  // show up in the comparison.
  const std::vector<Vec2> authored = own->GetComponent<PolygonCollider2D>()->GetPath(0);
  EXPECT_TRUE(own->GetComponent<PolygonCollider2D>()->isTrigger()) << "waiting to be traced: a trigger";
  ASSERT_EQ(TraceNext(), own);
  ExpectPath(own, authored, "own collider");
  EXPECT_FALSE(own->GetComponent<PolygonCollider2D>()->isTrigger());
  GameObject* plain = TraceNext();
  ASSERT_NE(plain, nullptr);
  ExpectPath(plain,
             HintManager::ScalePath(Pelmora::PelmoraSetting::instance().GetHintBoxColliderSize(), Outline(plain)),
             "the settings' hint box size");
  EXPECT_TRUE(plain->GetComponent<PolygonCollider2D>()->enabled()) << "no hint settings: the collider stays";
  EXPECT_EQ(HintObjects("shape"), 2);
}

TEST_F(HintTest, AHintChosenWithNoVideoReadySaysSoLoadsOneAndTheNextPressPlaysIt) {
  OpenLevel(1);
  // The fill rate matters only when a video is asked for. The one already loaded still plays, so
  // it has to be used up before the cache is empty.
  adnet::AdNetwork::Settings().fillRateRewardVideo = 0;
  // The loaded video is used up (closed early); the load after its close finds no fill, and so
  // do its tries again.
  ASSERT_TRUE(ChooseHint(1));
  FinishVideo(false);
  // 12 s leave room for several failed tries; the cache must still be empty after them.
  Frames(60 * 12);
  ASSERT_FALSE(VantuAdSDK::HasRVCache());

  EXPECT_FALSE(ChooseHint(1)) << "no video came up";
  EXPECT_EQ(NotificationPhrase(), "NoVideo");
  const std::string shown = manager()->notificationText->text;
  EXPECT_NE(shown.find("No video"), std::string::npos) << shown;
  EXPECT_FALSE(manager()->hintPanel->activeSelf()) << "the panel closed, so the line is seen";
  EXPECT_EQ(HintObjects("hint"), 0);

  // The press asked for a load; now the network fills it.
  adnet::AdNetwork::Settings().fillRateRewardVideo = 1;
  // Half a second is more than the 0.2 s load latency the fixture sets, so a load asked for by the
  // press has arrived.
  Frames(30);
  ASSERT_TRUE(ChooseHint(1)) << "the next press plays a video";
  FinishVideo(true);
  EXPECT_EQ(HintObjects("hint"), 2) << "and the hint it paid for shows";
}

TEST_F(HintTest, AFailedRewardedVideoLoadIsTriedAgainAFewSecondsLaterWithoutAPress) {
  OpenLevel(1);
  adnet::AdNetwork::Settings().fillRateRewardVideo = 0;
  ASSERT_TRUE(ChooseHint(1));
  FinishVideo(false);  // the reload after the close fails
  ASSERT_FALSE(VantuAdSDK::HasRVCache());
  adnet::AdNetwork::Settings().fillRateRewardVideo = 1;
  // The new try and its 0.2 s load must both fit in these 4 s, and nothing is pressed meanwhile.
  Frames(60 * 4);
  EXPECT_TRUE(VantuAdSDK::HasRVCache()) << "tried again";
  EXPECT_TRUE(ChooseHint(2));
  EXPECT_NE(NotificationPhrase(), "NoVideo");
}

TEST_F(HintTest, UndoTakesThePlayersNewestShapeButNeverATracedHintShape) {
  OpenLevel(1);
  TakeHint(2);
  for (int i = 0; i < 2; ++i) {
    GameObject* outline = PresentedOutline();
    ASSERT_NE(outline, nullptr);
    TraceOutline(outline);
    Frames(2);
  }
  ASSERT_EQ(HintObjects("shape"), 2);
  // Both outlines are already traced, so this stroke is an ordinary shape of the player's and not
  // a tracing attempt.
  Draw(kPlayerBox);
  Frames(3);
  ASSERT_EQ(LiveShapes(), 1);
  // The first press takes the player's box. The second finds none of the player's shapes left and
  // must not fall back on the two traced ones.
  for (int press = 0; press < 2; ++press) {
    pel::Input::KeyDown("backspace");
    Frames(2);
    EXPECT_EQ(LiveShapes(), 0) << "press " << press + 1;
    EXPECT_EQ(HintObjects("shape"), 2) << "press " << press + 1;
  }
}

TEST_F(HintTest, HintOnesPromptAndBarStayClearOfLevelOnesTipAndOfEachOther) {
  OpenLevel(0);
  GameObject* tip = nullptr;
  rt().ForEachObject([&](GameObject* o) {
    // The name alone could match other objects, so the parent's name is checked as well.
    if (o->name() == "Hint" && o->transform().parent() && o->transform().parent()->gameObject()->name() == "Tip")
      tip = o;
  });
  ASSERT_NE(tip, nullptr) << "level 1 shows a tip";
  TakeHint(1);
  ASSERT_TRUE(manager()->promptPanel->activeInHierarchy()) << "Watch closely! shows";
  EXPECT_FALSE(tip->transform().parent()->gameObject()->GetComponent<pel::Canvas>()->isShown())
      << "the tip steps aside while the hint's rows show";
  // The tip's rectangle is still compared although its canvas is hidden, so the rows must be apart
  // by layout, not just by taking turns.
  const pel::Rect tipRect = tip->GetComponent<pel::RectTransform>()->ScreenRect();
  for (const char* path : {"Canvas/Prompt", "Canvas/HintBar"}) {
    const pel::Rect r = rt().FindByPath(path)->GetComponent<pel::RectTransform>()->ScreenRect();
    // Two rectangles overlap when their spans cross on both axes. The comparisons are strict, so
    // rows from 100 to 150 and from 150 to 200 only touch and pass.
    const bool overlap = r.x < tipRect.xMax() && tipRect.x < r.xMax() && r.y < tipRect.yMax() && tipRect.y < r.yMax();
    EXPECT_FALSE(overlap) << path << " at " << r.y << " to " << r.yMax() << ", the tip " << tipRect.y << " to "
                          << tipRect.yMax();
  }
}

}  // namespace
}  // namespace pel::test
