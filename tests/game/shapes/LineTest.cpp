// The drawn shape's life through the frame loop: sampling, ink, finishing, rejection and removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShapesTest.h"
#include "engine/platform/Haptics.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"
#include "services/SoundManager.h"

namespace shapes_test {
namespace {

using pel::GameObject;
using pel::Handle;
using pel::HapticImpact;
using pel::Haptics;
using pel::Vec2;

class LineLifecycle : public ShapesTest {
 protected:
  // Effects made (a burst and its parts count once), and the names of their objects.
  int Bursts() { return static_cast<int>(BurstNames().size()); }
  // Only systems without a parent are listed, so the parts below a burst are left out and its size
  // is the number of effects.
  std::vector<std::string> BurstNames() {
    std::vector<std::string> names;
    for (pel::ParticleSystem* p : rt().FindObjectsOfType<pel::ParticleSystem>())
      if (!p->transform().parent()) names.push_back(p->gameObject()->name());
    return names;
  }
  // True only if the text and all its parents are active; a text that does not exist counts as not
  // shown.
  bool NoticeShown() {
    auto* text = manager()->notificationText.get();
    return text && text->gameObject()->activeInHierarchy();
  }
  // Returns the localization key, not the words on screen, and an empty string if the text has no
  // LocalizedText. The notification text itself must exist, as it is used unchecked here.
  std::string NoticePhrase() {
    auto* localized = manager()->notificationText->GetComponent<pel::LocalizedText>();
    return localized ? localized->phrase : std::string();
  }
  // Stored points are local to the shape, so each is taken to world space first; that keeps the
  // result right after the body has fallen or turned. The line must have its points.
  static float LowestPoint(GameObject* shape) {
    float lowest = 1e9f;
    for (Vec2 p : *LineOf(shape)->points) lowest = std::min(lowest, shape->transform().TransformPoint(p).y);
    return lowest;
  }
};

// ---- outline length ----

struct LengthCase {
  // Points given to the stroke; the test first asserts that each one was stored, so this is also
  // the outline's length.
  int points;
  // Whether the shape is still there a few frames after the release.
  bool stays;
};

class OutlineLength : public LineLifecycle, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(OutlineLength, SixPointsMakeABodyAndFiveAreRemovedWithTheTooShortCueAtTheEndOfTheFinishingFrame) {
  const LengthCase c = GetParam();
  const auto pts = Circle({0, -1}, 1.0f, c.points);
  Handle<GameObject> shape = Stroke(pts);
  ASSERT_TRUE(shape);
  ASSERT_TRUE(LineOf(shape.get())->points);
  EXPECT_EQ(LineOf(shape.get())->points->size(), static_cast<std::size_t>(c.points));
  // The haptic counts are running totals, so the checks compare with the values from just before
  // the release.
  const int medium = Haptics::Count(HapticImpact::Medium);
  const int light = Haptics::Count(HapticImpact::Light);

  Release(pts.back());
  EXPECT_EQ(Haptics::Count(HapticImpact::Light), light + 1) << "the finish haptic";
  // The finish haptic comes with the release itself, but removal and sound follow in later frames.
  Frames(3);

  if (c.stays) {
    ASSERT_TRUE(shape);
    EXPECT_TRUE(shape->activeInHierarchy());
    EXPECT_EQ(LineOf(shape.get())->lineState, LineState::Finish_State);
    EXPECT_TRUE(shape->GetComponent<pel::PolygonCollider2D>()->enabled());
    EXPECT_FALSE(shape->GetComponent<pel::Rigidbody2D>()->isKinematic());
    EXPECT_FALSE(shape->GetComponent<pel::LineRenderer>()->enabled()) << "the fill replaces the stroke";
    EXPECT_TRUE(IsRegistered(shape.get()));
    EXPECT_EQ(SoundManager::instance().EffectSources().size(), 1u) << "SOUND_Create one frame after finishing";
  } else {
    // The handle is false because the object is really destroyed. A shape rejected by an obstacle
    // is only deactivated and keeps its handle.
    EXPECT_FALSE(shape) << "removed with everything it made";
    // No medium haptic and no burst: a stroke that is too short does not go through the
    // destruction that taps, obstacles and spikes cause.
    EXPECT_EQ(Haptics::Count(HapticImpact::Medium), medium);
    EXPECT_EQ(Bursts(), 0);
    EXPECT_TRUE(NoticeShown()) << "the player is told why";
    EXPECT_EQ(NoticePhrase(), "TooShort");
    EXPECT_TRUE(SoundManager::instance().EffectSources().empty()) << "no sound";
  }
  EXPECT_FALSE(manager()->barGroup->activeSelf()) << "the ink bar hides at the finish";
}

// The two cases sit on either side of the limit: five points go, six stay.
INSTANTIATE_TEST_SUITE_P(Shapes, OutlineLength, ::testing::Values(LengthCase{5, false}, LengthCase{6, true}),
                         [](const ::testing::TestParamInfo<LengthCase>& p) {
                           return std::to_string(p.param.points) + "Points";
                         });

// ---- outlines that are only a line ----

struct FlatCase {
  // Also used as the test's name, so it must be unique and free of spaces and punctuation.
  const char* name;
  std::vector<Vec2> outline;
  bool pixels;  // the outline goes through whole screen pixels, as a mouse or a finger gives it
  // Whether the outline is thick enough somewhere to be kept.
  bool stays;
};

// 30 points from (-2, 0), `step` apart; `back` > 0 returns the second half that far above the
// first, so the outline encloses a strip `back` wide.
std::vector<Vec2> Run(Vec2 step, float back) {
  std::vector<Vec2> pts;
  for (int i = 0; i < 30; ++i) {
    // With a way back, points 0 to 14 go out and 15 to 29 return: i = 14 and i = 15 both give 14,
    // one directly above the other, and i = 29 gives 0, above the start.
    const int along = back > 0 && i >= 15 ? 29 - i : i;
    const float up = back > 0 && i >= 15 ? back : 0;
    // A strip 0.06 wide still passes the turn, because the step up from point 14 to 15 is more
    // than the 0.05 below which samples are dropped.
    pts.push_back({-2.0f + step.x * static_cast<float>(along), step.y * static_cast<float>(along) + up});
  }
  return pts;
}

// A 0.5 box with a tail 2.5 long and 0.06 thin: area against length (twice the area over the
// perimeter is 0.11) would call it a line, though the box is plainly a shape.
std::vector<Vec2> BoxWithTail() {
  std::vector<Vec2> pts;
  for (int i = 0; i < 5; ++i) pts.push_back({-2.0f, -0.5f + 0.1f * static_cast<float>(i)});      // up the left
  for (int i = 0; i < 5; ++i) pts.push_back({-2.0f + 0.1f * static_cast<float>(i), 0.0f});       // along the top
  // Stops at -0.3, so the next point, the tail's start at -0.44, is 0.14 farther down and no
  // sample falls within the drop distance.
  for (int i = 0; i < 4; ++i) pts.push_back({-1.5f, -0.1f * static_cast<float>(i)});             // down the right
  for (int i = 0; i <= 10; ++i) pts.push_back({-1.5f + 0.25f * static_cast<float>(i), -0.44f});  // out
  // Both tail runs include i = 10, so the tip is closed by a step of 0.06, the shortest in the
  // outline and still long enough to be stored.
  for (int i = 10; i >= 0; --i) pts.push_back({-1.5f + 0.25f * static_cast<float>(i), -0.5f});   // and back
  // Starts at 1 because the return run has already placed (-1.5, -0.5), and ends at -1.9, short of
  // the first point.
  for (int i = 1; i < 5; ++i) pts.push_back({-1.5f - 0.1f * static_cast<float>(i), -0.5f});      // along the bottom
  return pts;
}

class FlatOutline : public LineLifecycle, public ::testing::WithParamInterface<FlatCase> {};

TEST_P(FlatOutline, AStrokeNoPartOfWhichIsThickGoesWithTheLineCueAndAPlankStays) {
  const FlatCase& c = GetParam();
  std::vector<Vec2> outline = c.outline;
  if (c.pixels) {
    for (Vec2& p : outline) {
      const Vec2 px = Screen(p);
      // Rounding on the screen and converting back turns the straight stroke into a slightly
      // jagged one, which must still be judged a line.
      p = pel::Camera::main()->ScreenToWorldPoint(Vec2{std::round(px.x), std::round(px.y)});
    }
  }
  Handle<GameObject> shape = Stroke(outline);
  ASSERT_TRUE(shape);
  // Every point must have been stored; a dropped sample would mean the test judges a different
  // outline from the one described.
  ASSERT_EQ(LineOf(shape.get())->points->size(), outline.size());
  Release(outline.back());
  Frames(3);
  if (c.stays) {
    ASSERT_TRUE(shape);
    EXPECT_TRUE(shape->activeInHierarchy());
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(SoundManager::instance().EffectSources().size(), 1u) << "SOUND_Create";
  } else {
    EXPECT_FALSE(shape) << "removed with everything it made";
    EXPECT_TRUE(NoticeShown()) << "the player is told why";
    EXPECT_EQ(NoticePhrase(), "FlatLine");
    EXPECT_TRUE(SoundManager::instance().EffectSources().empty()) << "no sound";
  }
  EXPECT_FALSE(manager()->barGroup->activeSelf());
}

// The widths lie on both sides of the limit: a strip of 0.06 goes and one of 0.25 stays. The box
// with its tail shows that one thick part is enough.
INSTANTIATE_TEST_SUITE_P(Shapes, FlatOutline,
                         ::testing::Values(FlatCase{"Straight", Run({0.1f, 0.07f}, 0), false, false},
                                           FlatCase{"StraightInWholePixels", Run({0.1f, 0.07f}, 0), true, false},
                                           FlatCase{"Sliver006", Run({0.2f, 0}, 0.06f), false, false},
                                           FlatCase{"Plank025", Run({0.2f, 0}, 0.25f), false, true},
                                           FlatCase{"BoxWithAThinTail", BoxWithTail(), false, true}),
                         [](const ::testing::TestParamInfo<FlatCase>& p) { return std::string(p.param.name); });

// ---- sampling and ink ----

TEST_F(LineLifecycle, SamplesWithin005OfTheLastStoredPointAreDroppedAndFartherOnesCostInk) {
  // 0.03 is dropped; 0.06 is measured to the last stored point (0), not to the dropped sample.
  Handle<GameObject> shape = Stroke({{0, 0}, {0.03f, 0}, {0.06f, 0}, {0.10f, 0}, {0.16f, 0}});
  Line* line = LineOf(shape.get());
  ASSERT_TRUE(line && line->points);
  const auto& pts = *line->points;
  // Kept are 0, 0.06 and 0.16. The sample at 0.10 is only 0.04 from the stored 0.06 and is
  // dropped; 0.16 is 0.10 from it and is kept.
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_NEAR(pts[0].x, 0.0f, 1e-3);
  EXPECT_NEAR(pts[1].x, 0.06f, 1e-3);
  EXPECT_NEAR(pts[2].x, 0.16f, 1e-3);
  // Ink starts at 10 and each stored point after the first costs 0.1, whatever its distance: 0.06
  // and 0.10 cost the same. Two paid points leave 9.8.
  EXPECT_FLOAT_EQ(line->drawingCounter, 10.0f - 0.1f - 0.1f) << "the first point is free";

  auto* stroke = shape->GetComponent<pel::LineRenderer>();
  ASSERT_EQ(stroke->positionCount(), 3);
  EXPECT_NEAR(stroke->GetPosition(2).x, 0.16f, 1e-3);
  EXPECT_EQ(stroke->GetPosition(2).z, 0.0f);
  // The collider's points keep up with the stroke although it stays disabled until the finish.
  EXPECT_EQ(shape->GetComponent<pel::PolygonCollider2D>()->points().size(), 3u);
  EXPECT_FALSE(shape->GetComponent<pel::PolygonCollider2D>()->enabled()) << "no collisions while drawing";
  EXPECT_FLOAT_EQ(shape->transform().position().z, -3.0f);
  // The bar shows the share of ink left: 9.8 of 10.
  EXPECT_NEAR(manager()->barFill->fillAmount, 0.98f, 1e-4);
}

TEST_F(LineLifecycle, TheHundredAndFirstPointEmptiesTheInkAndNothingIsAddedAfter) {
  const auto pts = Circle({0, 0}, 1.5f, 130);  // samples 0.072 apart
  // Of these 100 points 99 are paid for, which uses 9.9 and leaves about 0.1, enough for one more.
  Handle<GameObject> shape = Stroke({pts.begin(), pts.begin() + 100});
  Line* line = LineOf(shape.get());
  ASSERT_EQ(line->points->size(), 100u);
  EXPECT_GT(line->drawingCounter, 0.0f);
  EXPECT_EQ(Haptics::Count(HapticImpact::Medium), 0);

  // The remaining samples are sent as moves of the same press, since a new stroke would start
  // another shape. Of these 30 only the first is stored.
  for (std::size_t i = 100; i < pts.size(); ++i) {
    pel::Input::Move(Screen(pts[i]));
    Frames(1);
  }
  EXPECT_EQ(line->points->size(), 101u);
  EXPECT_LE(line->drawingCounter, 0.0f);
  // 29 more samples arrive after the ink is gone, so a haptic tied to each refused sample would
  // count far above 1.
  EXPECT_EQ(Haptics::Count(HapticImpact::Medium), 1) << "the empty bar's haptic, once";
  EXPECT_NEAR(manager()->barFill->fillAmount, 0.0f, 1e-4);
  EXPECT_TRUE(NoticeShown());
  EXPECT_EQ(NoticePhrase(), "OutOfInk") << "the player is told why the stroke stopped";

  Release(pts.back());
  Frames(1);
  ASSERT_TRUE(shape);
  EXPECT_EQ(line->lineState, LineState::Finish_State) << "finishes with what it has";
}

// A stroke dropped for being too short says so; a tap, which draws nothing, stays quiet.
TEST_F(LineLifecycle, AStrokeTooShortToKeepShowsItsCueAndATapDoesNot) {
  Tap({0, 2});
  Frames(1);
  EXPECT_FALSE(NoticeShown()) << "a tap";

  // Samples 0.1 apart are all stored, which makes five points, one short of a body.
  Handle<GameObject> shape = Stroke({{0, 2}, {0.1f, 2}, {0.2f, 2}, {0.3f, 2}, {0.4f, 2}});
  ASSERT_TRUE(shape);
  Release({0.4f, 2});
  Frames(1);
  EXPECT_FALSE(shape);
  EXPECT_TRUE(NoticeShown());
  EXPECT_EQ(NoticePhrase(), "TooShort");
}

TEST_F(LineLifecycle, WithInfiniteInkTheInkStaysFullAndTheOutlineGrowsWithoutLimit) {
  // Set before the press, so that it holds for the whole stroke.
  Globals::Instance()->IsInfinityInk = true;
  const auto pts = Circle({0, 0}, 1.5f, 130);
  Handle<GameObject> shape = Stroke(pts);
  Line* line = LineOf(shape.get());
  // With limited ink the same circle stops at 101 points.
  EXPECT_EQ(line->points->size(), 130u);
  EXPECT_FLOAT_EQ(line->drawingCounter, 10.0f);
  EXPECT_FLOAT_EQ(manager()->barFill->fillAmount, 1.0f);
  EXPECT_EQ(Haptics::Count(HapticImpact::Medium), 0);
}

// ---- rejection ----

TEST_F(LineLifecycle, AShapeFinishedOnAnObstacleIsDestroyedOneFrameLaterWithTheCantCollidePhrase) {
  Handle<GameObject> shape = Draw(Circle(kObstacle + Vec2{0.5f, -0.5f}, 0.5f, 12));
  ASSERT_TRUE(shape);
  EXPECT_TRUE(shape->activeInHierarchy()) << "still there in the finishing frame";
  const int medium = Haptics::Count(HapticImpact::Medium);

  // The finished shape lives through its finishing frame and is judged against what it touches in
  // the next one.
  Frames(1);
  ASSERT_TRUE(shape) << "deactivated, not destroyed";
  EXPECT_FALSE(shape->activeInHierarchy());
  EXPECT_EQ(LineOf(shape.get())->notificationMessage, manager()->cantCollidePhrase);
  EXPECT_TRUE(NoticeShown());
  EXPECT_EQ(NoticePhrase(), "CantCollide");
  EXPECT_FALSE(IsRegistered(shape.get()));
  EXPECT_EQ(BurstNames(), std::vector<std::string>{"ShapeBurst"}) << "a tap sparkles, no spike pop";
  EXPECT_EQ(Haptics::Count(HapticImpact::Medium), medium + 1);
  // Rejection switches the object off but leaves the state at finished; only the broadcast test
  // sees the destroyed state set.
  EXPECT_EQ(LineOf(shape.get())->lineState, LineState::Finish_State);
}

TEST_F(LineLifecycle, AShapeThatTouchesAnObstacleOnlyLaterStays) {
  // Drawn 0.25 above the obstacle's top: it lands on it some frames after finishing.
  Handle<GameObject> shape = Draw(Circle(kObstacle + Vec2{0, 1.25f}, 0.5f, 12));
  // At 60 frames to a second this is one second, time enough to fall 0.25 and touch the obstacle.
  Frames(60);
  ASSERT_TRUE(shape);
  // Without this check the test would also pass if the shape had never reached the obstacle.
  EXPECT_TRUE(LineOf(shape.get())->isCollidingWithSomething) << "it did touch the obstacle";
  EXPECT_TRUE(shape->activeInHierarchy());
  EXPECT_FALSE(NoticeShown());
  EXPECT_TRUE(IsRegistered(shape.get()));
}

TEST_F(LineLifecycle, AShapeFinishedInARedZoneIsDestroyedOneFrameLaterWithTheRedZonePhrase) {
  Handle<GameObject> shape = Draw(Circle(kRedZone, 0.4f, 12));
  ASSERT_TRUE(shape);
  EXPECT_TRUE(shape->activeInHierarchy());
  Frames(1);
  EXPECT_FALSE(shape->activeInHierarchy());
  // The timing is the same as on an obstacle; the phrase alone tells the player which rule was
  // broken.
  EXPECT_EQ(LineOf(shape.get())->notificationMessage, manager()->redZonePhrase);
  EXPECT_EQ(NoticePhrase(), "RedZone");
}

TEST_F(LineLifecycle, AShapeFinishedOnASpikeIsDestroyedOnceAndShowsTheCantCollidePhrase) {
  // Taken before drawing, so any medium haptic in the shape's whole life is counted.
  const int medium = Haptics::Count(HapticImpact::Medium);
  Handle<GameObject> shape = Draw(Circle(kSpike, 0.5f, 12));
  ASSERT_TRUE(shape);
  // Both the contact with the spike and the check after finishing could destroy this shape. The
  // extra frames give a second destruction time to show up in the counts below.
  Frames(3);
  ASSERT_TRUE(shape);
  EXPECT_FALSE(shape->activeInHierarchy());
  EXPECT_TRUE(NoticeShown());
  EXPECT_EQ(NoticePhrase(), "CantCollide");
  EXPECT_EQ(BurstNames(), std::vector<std::string>{"SpikePop"}) << "destroyed once, with a spike's pop";
  EXPECT_EQ(Haptics::Count(HapticImpact::Medium), medium + 1);
  EXPECT_FALSE(IsRegistered(shape.get()));
}

TEST_F(LineLifecycle, ASpikeDestroysAFallingShapeAtTheMomentOfContact) {
  const float spikeTop = kSpike.y + 0.3f;
  // The circle's centre is 1.4 above the spike's and its radius 0.4, so its lowest point starts
  // about 0.7 above the spike's top.
  Handle<GameObject> shape = Draw(Circle(kSpike + Vec2{0, 1.4f}, 0.4f, 12));
  ASSERT_TRUE(shape);
  float lowestBefore = LowestPoint(shape.get());
  int frames = 0;
  while (shape->activeInHierarchy() && frames < 180) {
    // Measured before each step, so when the loop ends this holds the height one step before the
    // destruction. The limit of 180 frames keeps a shape that is never destroyed from hanging the
    // test.
    lowestBefore = LowestPoint(shape.get());
    Frames(1);
    ++frames;
  }
  ASSERT_FALSE(shape->activeInHierarchy()) << "never destroyed";
  // The check after finishing acts within one frame, so a count above 5 leaves only the contact as
  // the cause.
  EXPECT_GT(frames, 5) << "destroyed by the contact, not by the check after finishing";
  EXPECT_GT(lowestBefore, spikeTop - 0.05f) << "it was clear of the spike one step earlier";
  // The shape is deactivated, not destroyed, so its points and transform can still be read.
  EXPECT_LT(LowestPoint(shape.get()), spikeTop + 0.05f) << "and touching it now";
  EXPECT_EQ(BurstNames(), std::vector<std::string>{"SpikePop"});
  // The pop is where the shape was, and loud enough to notice: a sharp burst and a flash.
  pel::ParticleSystem* pop = rt().FindObjectsOfType<pel::ParticleSystem>().front();
  // The search may return one of the burst's parts first; its parent carries the system whose
  // particles are counted.
  if (pop->transform().parent()) pop = pop->transform().parent()->gameObject()->GetComponent<pel::ParticleSystem>();
  EXPECT_NEAR(pop->transform().position().x, kSpike.x, 0.6f);
  EXPECT_GE(pop->particleCount(), 40);
  EXPECT_FALSE(IsRegistered(shape.get()));
  EXPECT_FALSE(NoticeShown()) << "only a shape finished on the spike is told of";
}

// ---- taps ----

TEST_F(LineLifecycle, ATapDestroysAFinishedShapeAndTheTapsOwnShapeIsRemovedAtRelease) {
  Handle<GameObject> shape = Draw(Circle({0, -3.4f}, 0.6f, 16));
  Frames(90);  // resting on the ground
  ASSERT_TRUE(shape && shape->activeInHierarchy());
  // The outline was stored in the coordinates it was drawn in, so the circle's centre is (0, -3.4)
  // in local space, not the origin. Transforming it gives the place where the shape rests now.
  const Vec2 centre = shape->transform().TransformPoint(Vec2{0, -3.4f});
  const int medium = Haptics::Count(HapticImpact::Medium);

  // Press and release are sent apart so that the state between them can be checked.
  pel::Input::Press(Screen(centre));
  Frames(1);
  // The press that destroys the old shape also begins a new one, held here by a handle to follow
  // it through the release.
  Handle<GameObject> tapShape = drawLines()->activeShape.get();
  EXPECT_FALSE(shape->activeInHierarchy());
  EXPECT_FALSE(IsRegistered(shape.get()));
  EXPECT_EQ(Haptics::Count(HapticImpact::Medium), medium + 1);
  EXPECT_EQ(BurstNames(), std::vector<std::string>{"ShapeBurst"}) << "a tap sparkles, no spike pop";
  ASSERT_TRUE(tapShape);
  EXPECT_NE(tapShape.get(), shape.get());

  pel::Input::Release(Screen(centre));
  Frames(1);
  EXPECT_FALSE(tapShape) << "a press that drew nothing leaves no shape";
}

TEST_F(LineLifecycle, AfterTheLevelIsCompleteATapLeavesShapesAndTheNewestShapeDrawsNothing) {
  Handle<GameObject> shape = Draw(Circle({0, -3.4f}, 0.6f, 16));
  Frames(90);
  const Vec2 centre = shape->transform().TransformPoint(Vec2{0, -3.4f});
  // Called before the press, so both roles of a press, tapping a shape and starting a stroke, are
  // tested on a completed level.
  manager()->LevelComplete();
  ASSERT_TRUE(manager()->gamesHasFinished);

  Handle<GameObject> late = Stroke({centre, centre + Vec2{0.2f, 0}, centre + Vec2{0.4f, 0}});
  EXPECT_TRUE(shape->activeInHierarchy()) << "the tap did not destroy it";
  // The shape's object is still created; it just never receives points.
  ASSERT_TRUE(late);
  EXPECT_FALSE(LineOf(late.get())->points) << "no outline once the level is complete";
  EXPECT_FALSE(manager()->barGroup->activeSelf()) << "no stroke, so no ink bar over the win card";
  Release(centre);
  ASSERT_TRUE(late);
  // Unlike the empty shape of an ordinary tap, this one is not removed at the release, and its
  // state never leaves the initial one.
  EXPECT_EQ(LineOf(late.get())->lineState, LineState::None) << "it never becomes a body";
  EXPECT_FALSE(late->GetComponent<pel::PolygonCollider2D>()->enabled());
}

// ---- states from outside ----

TEST_F(LineLifecycle, BroadcastStatesHideAndShowAFinishedShapeButNeverUnfinishIt) {
  Handle<GameObject> shape = Draw(Circle({0, 0}, 0.8f, 16));
  Line* line = LineOf(shape.get());
  auto* entry = Pelmora::GameEntry::Instance();
  ASSERT_NE(entry, nullptr);

  // A finished shape is already visible, so this state and None leave it unchanged.
  entry->SetLineState(LineState::Visible_State);
  EXPECT_EQ(line->lineState, LineState::Finish_State);
  entry->SetLineState(LineState::None);
  EXPECT_EQ(line->lineState, LineState::Finish_State);
  EXPECT_TRUE(shape->activeInHierarchy());

  entry->SetLineState(LineState::Hidden_State);
  EXPECT_EQ(line->lineState, LineState::Hidden_State);
  EXPECT_FALSE(shape->activeInHierarchy());
  entry->SetLineState(LineState::Visible_State);
  // After being hidden and shown the state reads visible, not finished again, so code that looks
  // for finished shapes by state alone would miss this one.
  EXPECT_EQ(line->lineState, LineState::Visible_State);
  EXPECT_TRUE(shape->activeInHierarchy());
}

TEST_F(LineLifecycle, DestroyingThroughTheBroadcastReachesEveryRegisteredShape) {
  std::vector<Handle<GameObject>> shapes;
  // Centres 1.5 apart with a radius of 0.5 leave gaps of 0.5, so no shape is rejected for touching
  // its neighbour.
  for (float x : {-1.5f, 0.0f, 1.5f}) shapes.emplace_back(Draw(Circle({x, -0.5f}, 0.5f, 12)));
  for (auto& s : shapes) ASSERT_TRUE(s && IsRegistered(s.get()));

  Pelmora::GameEntry::Instance()->SetLineState(LineState::Destory_State);
  // Every shape is checked because each one leaves the register while the broadcast is under way;
  // a pass that skipped an entry after such a removal would leave one active.
  for (auto& s : shapes) {
    ASSERT_TRUE(s);
    EXPECT_EQ(LineOf(s.get())->lineState, LineState::Destory_State);
    EXPECT_FALSE(s->activeInHierarchy());
    EXPECT_FALSE(IsRegistered(s.get()));
  }
  // One burst for each of the three shapes: none is missed and none is destroyed twice.
  EXPECT_EQ(Bursts(), 3);
}

}  // namespace
}  // namespace shapes_test
