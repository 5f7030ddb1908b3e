// The drawing input: one new, coloured, active shape per press.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ShapesTest.h"
#include "engine/platform/Haptics.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"

namespace shapes_test {
namespace {

using pel::Color;
using pel::GameObject;
using pel::Handle;
using pel::HapticImpact;
using pel::Haptics;

// Drives the drawing input by pointer events and reads the results back from the active shape, the
// ink bar and the haptic counter. Stroke leaves the pointer held and Draw also releases it, so a
// test picks the one whose end state it wants to look at. Shapes are kept in handles, which turn
// false once the object is destroyed.
class Drawing : public ShapesTest {};

// The first shape is finished and the second still held, so the totals run 2 (press and finish)
// and then 3, the second finish not having happened yet.
TEST_F(Drawing, EveryPressMakesANewActiveShapeAndOnlyThatOneFollowsThePointer) {
  Handle<GameObject> first = Draw(Circle({-1, 0}, 0.6f, 10));
  const std::size_t firstPoints = LineOf(first.get())->points->size();
  EXPECT_EQ(Haptics::Count(HapticImpact::Light), 2) << "the press and the finish";

  Handle<GameObject> second = Stroke(Circle({1, 0}, 0.6f, 10));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(drawLines()->activeShape.get(), second.get());
  // The second circle adds ten samples. If the pointer still fed the first line, its count would
  // have grown past the number saved before the second press.
  EXPECT_EQ(LineOf(first.get())->points->size(), firstPoints) << "the older shape ignores the pointer";
  EXPECT_EQ(LineOf(second.get())->points->size(), 10u);
  EXPECT_EQ(Haptics::Count(HapticImpact::Light), 3) << "one light impact per press";
}

// A palette of one takes the chance out of the random pick, so the colours can be compared
// exactly.
TEST_F(Drawing, WithOnePaletteColourTheBodyTheStrokeAndTheInkBarShareIt) {
  const Color green(0.2f, 0.8f, 0.3f, 1);
  drawLines()->possibleColorsOfShapeList = {green};
  Handle<GameObject> shape = Stroke(Circle({0, 0}, 0.6f, 8));
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->GetComponent<pel::MeshRenderer>()->materialColor(), green);
  auto* stroke = shape->GetComponent<pel::LineRenderer>();
  EXPECT_EQ(stroke->startColor, green);
  EXPECT_EQ(stroke->endColor, green);
  EXPECT_EQ(manager()->barFill->color, green);
  // This holds because Stroke has not released the pointer; a finished shape would have hidden the
  // bar.
  EXPECT_TRUE(manager()->barGroup->activeSelf());
}

TEST_F(Drawing, ShapesGetTheirColourFromThePaletteAndDoNotShareTheirMaterial) {
  const std::vector<Color> palette = {{1, 0.3f, 0.3f, 1}, {0.3f, 0.6f, 1, 1}, {1, 0.8f, 0.2f, 1}};
  drawLines()->possibleColorsOfShapeList = palette;
  std::vector<Handle<GameObject>> shapes;
  std::set<int> seen;
  for (int i = 0; i < 12; ++i) {
    shapes.emplace_back(Draw(Circle({0, 2}, 0.5f, 8)));
    const Color c = shapes.back()->GetComponent<pel::MeshRenderer>()->materialColor();
    // The lookup needs an exact match, so a tinted or blended colour fails here. The position
    // found stands for the colour in the set.
    const auto it = std::find(palette.begin(), palette.end(), c);
    ASSERT_NE(it, palette.end());
    seen.insert(static_cast<int>(it - palette.begin()));
  }
  // If the three colours are equally likely, 12 equal picks have a chance of 3 / 3^12, about 1 in
  // 177,000, so a failure points to the pick and not to bad luck.
  EXPECT_GE(seen.size(), 2u) << "a random pick over 12 presses";
  auto* a = shapes[0]->GetComponent<pel::MeshRenderer>();
  auto* b = shapes[1]->GetComponent<pel::MeshRenderer>();
  // Two shapes may well have the same colour, so the material pointers are compared. With a shared
  // material, colouring one shape would recolour the other.
  EXPECT_NE(a->sharedMaterial().get(), b->sharedMaterial().get());
}

TEST_F(Drawing, APressThatDrawsNothingLeavesNoShapeAtRelease) {
  pel::Input::Press(Screen({0, 0}));
  Frames(1);
  // The handle is taken while the pointer is down, because activeShape can't be relied on to lead
  // to the shape after the release.
  Handle<GameObject> shape = drawLines()->activeShape.get();
  ASSERT_TRUE(shape);
  Frames(1);
  Release({0, 0});
  EXPECT_FALSE(shape) << "one point is no outline: removed";
}

TEST_F(Drawing, APressOnAButtonStartsNoStrokeAndShowsNoInkBar) {
  const pel::Vec2 button{110, 60};  // the scene's button, in screen pixels, top left
  const int light = Haptics::Count(HapticImpact::Light);
  pel::Input::Press(button);
  Frames(1);
  // Proves that the press hit the button, without which the checks below would say nothing about
  // buttons taking presses.
  ASSERT_NE(pel::EventSystem::current()->currentSelectedGameObject(), nullptr);
  EXPECT_FALSE(drawLines()->activeShape) << "the button took the press";
  EXPECT_EQ(Haptics::Count(HapticImpact::Light), light);
  // The offsets are 100 to 400 pixels on both axes, so the pointer moves well away from the
  // button. A press that began on the button must not turn into a stroke once it leaves.
  for (float dy : {10.f, 20.f, 30.f, 40.f}) {
    pel::Input::Move(button + pel::Vec2{dy * 10, dy * 10});
    Frames(1);
    EXPECT_FALSE(drawLines()->activeShape);
    EXPECT_FALSE(manager()->barGroup->activeSelf());
  }
  pel::Input::Release(button + pel::Vec2{400, 400});
  Frames(1);
  EXPECT_FALSE(drawLines()->activeShape);
  EXPECT_FALSE(manager()->barGroup->activeSelf());
}

// The bar is there while a stroke is drawn and goes however the stroke ends.
TEST_F(Drawing, TheInkBarShowsWhileDrawingAndHidesWhenTheStrokeEndsInAnyWay) {
  // A tap: no stroke to show ink for, before or after the release.
  pel::Input::Press(Screen({0, 0}));
  // No frame runs between press and release, so the game first sees the tap when both have already
  // happened.
  pel::Input::Release(Screen({0, 0}));
  Frames(2);
  EXPECT_FALSE(manager()->barGroup->activeSelf()) << "a tap";

  // Too short to become a shape: shown while held, gone with the shape at release.
  Handle<GameObject> shortOne = Stroke({{0, 0}, {0.1f, 0}, {0.2f, 0}});
  // Three points 0.1 apart are far enough from each other to be stored but fewer than the six a
  // body needs.
  EXPECT_TRUE(manager()->barGroup->activeSelf()) << "while drawing";
  Release({0.2f, 0});
  EXPECT_FALSE(shortOne);
  EXPECT_FALSE(manager()->barGroup->activeSelf()) << "a stroke dropped as too short";

  // Finished into a body.
  Handle<GameObject> shape = Draw(Circle({0, 2}, 0.6f, 10));
  ASSERT_TRUE(shape);
  EXPECT_FALSE(manager()->barGroup->activeSelf()) << "a finished shape";

  // Destroyed while still drawn (a spike, a hint trace leaving its outline).
  Handle<GameObject> doomed = Stroke(Circle({0, -1}, 0.6f, 6));
  ASSERT_TRUE(doomed);
  EXPECT_TRUE(manager()->barGroup->activeSelf());
  // Ink starts at 10 and each point after the first costs 0.1, so six points leave 9.5 and a bar
  // filled to 0.95.
  EXPECT_FLOAT_EQ(manager()->barFill->fillAmount, LineOf(doomed.get())->drawingCounter / 10);
  LineOf(doomed.get())->SetState(LineState::Destory_State);
  // The state is set from outside the pointer's path, and the bar gets one frame to notice that
  // its stroke is gone.
  Frames(1);
  EXPECT_FALSE(manager()->barGroup->activeSelf()) << "a stroke destroyed while drawn";
  // Lets go of the pointer, which is still down although its shape has been destroyed.
  Release({0, -1});
}

}  // namespace
}  // namespace shapes_test
