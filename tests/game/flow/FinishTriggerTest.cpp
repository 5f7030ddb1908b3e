// Finish zones through the frame loop: a shape resting in a zone, leaving it, two shapes, two
// zones, objects that are not shapes and the debug hint mode.
#include <gtest/gtest.h>

#include "FlowFixture.h"

namespace pel::test {
namespace {

class FinishZones : public FlowTest {};

TEST_F(FinishZones, AShapeRestingInAZoneFillsItWhenThreeSecondsAreSummedAndNotOneFrameEarlier) {
  BootMenu();
  OpenLevel(0);
  FinishTrigger* zone = Zone("Zone");
  ASSERT_NE(zone, nullptr);
  EXPECT_FALSE(zone->fillImage->activeSelf()) << "the fill picture is hidden at start";
  Spawn("FlowTest/Shape", 0);
  ASSERT_GT(FramesUntilTouching(zone), 0);
  EXPECT_TRUE(zone->fillImage->activeSelf());

  const int needed = FramesToReach(3.0f);  // the frame that saw the touch counted already
  Frames(needed - 2);
  EXPECT_FALSE(zone->shapeIsFull);
  EXPECT_FALSE(Manager::Instance()->gamesHasFinished);
  Frames(1);
  EXPECT_TRUE(zone->shapeIsFull) << "full in the frame the summed time reaches 3 s";
  EXPECT_GE(zone->counter, 3.0f);
  EXPECT_TRUE(Manager::Instance()->gamesHasFinished) << "the only zone completes the level at once";
}

// The hold bar tells the player how far the count is: hidden while the zone is empty, its fill's
// width the share of the hold time, emptied and hidden when the shape leaves.
TEST_F(FinishZones, TheHoldBarShowsTheShareOfTheHoldTimeAndEmptiesWhenTheShapeLeaves) {
  BootMenu();
  OpenLevel(0);
  FinishTrigger* zone = Zone("Zone");
  ASSERT_TRUE(zone && zone->holdBar && zone->holdFill);
  EXPECT_FALSE(zone->holdBar->activeSelf()) << "hidden at start";
  GameObject* shape = Spawn("FlowTest/Shape", 0);
  ASSERT_GT(FramesUntilTouching(zone), 0);
  EXPECT_TRUE(zone->holdBar->activeSelf());
  auto width = [&] { return zone->holdFill->transform().localScale().x; };
  for (float share : {0.25f, 0.5f, 0.9f}) {
    while (zone->counter < share * zone->timeToSucceed) Frames(1);
    EXPECT_NEAR(width(), share, 0.01f) << share;
    EXPECT_FLOAT_EQ(width(), zone->HoldFraction());
    EXPECT_FLOAT_EQ(zone->HoldFraction(), zone->counter / zone->timeToSucceed);
  }
  Remove(shape);
  Frames(2);
  EXPECT_FALSE(zone->holdBar->activeSelf()) << "the shape left";
  EXPECT_FLOAT_EQ(width(), 0.0f);
  EXPECT_FLOAT_EQ(zone->HoldFraction(), 0.0f);
}

TEST_F(FinishZones, LeavingAfterTwoPointNineSecondsStartsTheCountOver) {
  BootMenu();
  OpenLevel(0);
  FinishTrigger* zone = Zone("Zone");
  GameObject* shape = Spawn("FlowTest/Shape", 0);
  ASSERT_GT(FramesUntilTouching(zone), 0);
  Frames(173);  // 2.9 s in the zone
  ASSERT_FALSE(zone->shapeIsFull);
  ASSERT_NEAR(zone->counter, 2.9f, 0.02f);

  Remove(shape);
  Frames(2);
  EXPECT_FALSE(zone->shapeIsTouching);
  EXPECT_EQ(zone->counter, 0.0f);
  EXPECT_FALSE(zone->fillImage->activeSelf());

  // Back in: a whole new three seconds.
  if (auto* rb = shape->GetComponent<Rigidbody2D>()) rb->SetBodyType(RigidbodyType2D::Dynamic);
  shape->transform().SetPosition(Vec3(0, -5.55f, 0));
  ASSERT_GT(FramesUntilTouching(zone), 0);
  Frames(FramesToReach(3.0f) - 2);
  EXPECT_FALSE(zone->shapeIsFull) << "the 2.9 s before leaving do not count";
  Frames(1);
  EXPECT_TRUE(zone->shapeIsFull);
}

TEST_F(FinishZones, WithTwoShapesInsideOneLeavingResetsTheZone) {
  BootMenu();
  OpenLevel(0);
  FinishTrigger* zone = Zone("Zone");
  Spawn("FlowTest/Shape", -0.6f);
  GameObject* second = Spawn("FlowTest/Shape", 0.6f);
  ASSERT_GT(FramesUntilTouching(zone), 0);
  Frames(120);  // two seconds with both inside
  ASSERT_NEAR(zone->counter, 2.0f, 0.05f);

  Remove(second);
  Frames(1);
  // The exit empties the zone although the other shape is still inside; the next stay event
  // starts the count again from zero.
  EXPECT_LE(zone->counter, 1.0f / 60.0f + 1e-4f);
  EXPECT_FALSE(zone->shapeIsFull);
  Frames(90);  // would have been full by now without the reset
  EXPECT_FALSE(zone->shapeIsFull);
  EXPECT_TRUE(zone->shapeIsTouching) << "the remaining shape is counted again";
  Frames(120);
  EXPECT_TRUE(zone->shapeIsFull);
}

TEST_F(FinishZones, TwoZonesCompleteTheLevelInTheFrameTheSecondBecomesFull) {
  BootMenu();
  OpenLevel(1);
  FinishTrigger* a = Zone("ZoneA");
  FinishTrigger* b = Zone("ZoneB");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Manager* manager = Manager::Instance();
  EXPECT_EQ(manager->finalTriggersList.size(), 2u);

  Spawn("FlowTest/Shape", -3);
  ASSERT_GT(FramesUntilTouching(a), 0);
  Frames(60);
  Spawn("FlowTest/Shape", 3);

  int aFull = -1, bFull = -1, complete = -1;
  for (int f = 1; f <= 400 && complete < 0; ++f) {
    Frames(1);
    if (a->shapeIsFull && aFull < 0) aFull = f;
    if (b->shapeIsFull && bFull < 0) bFull = f;
    if (manager->gamesHasFinished && complete < 0) complete = f;
    // Never complete while a zone is still filling.
    if (manager->gamesHasFinished) {
      EXPECT_TRUE(a->shapeIsFull && b->shapeIsFull) << "frame " << f;
    }
  }
  ASSERT_GT(aFull, 0);
  ASSERT_GT(bFull, aFull) << "the first zone fills first";
  EXPECT_EQ(complete, bFull) << "completion comes in the frame the second zone fills";
}

TEST_F(FinishZones, ObjectsNotTaggedShapeNeverFillAZone) {
  BootMenu();
  OpenLevel(0);
  FinishTrigger* zone = Zone("Zone");
  Spawn("FlowTest/Rock", 0);
  Frames(300);
  EXPECT_FALSE(zone->shapeIsTouching);
  EXPECT_FALSE(zone->shapeIsFull);
  EXPECT_FALSE(Manager::Instance()->gamesHasFinished);
}

TEST_F(FinishZones, TheDebugHintModeHoldsTheCountWhereItStood) {
  BootMenu();
  OpenLevel(0);
  FinishTrigger* zone = Zone("Zone");
  Spawn("FlowTest/Shape", 0);
  ASSERT_GT(FramesUntilTouching(zone), 0);
  Frames(59);
  const float before = zone->counter;
  Globals::Instance()->IsCustomsDecision = true;
  Frames(600);
  EXPECT_EQ(zone->counter, before) << "the zone neither counts nor completes";
  EXPECT_FALSE(Manager::Instance()->gamesHasFinished);
  Globals::Instance()->IsCustomsDecision = false;
  Frames(FramesToReach(2.0f) + 1);
  EXPECT_TRUE(zone->shapeIsFull);
  EXPECT_TRUE(Manager::Instance()->gamesHasFinished);
}

}  // namespace
}  // namespace pel::test
