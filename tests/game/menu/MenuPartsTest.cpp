/*
 * Loads one small scene and checks that a world object is put into it once and that a link label
 * reacts to taps. Input goes in either through the event system by object path or as raw presses
 * at screen points, and the frames run afterwards let the components act on it. What a link did is
 * read from the captured "url" trace records, so no browser is needed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/ui/EventSystem.h"
#include "support/EngineTest.h"

namespace {

// The small menu components on a scene of their own (tests/resources/menu/Scenes/3.json).
class MenuPartsTest : public pel::test::EngineTest {
 protected:
  std::string ResourceArea() override { return "menu"; }
  void SetUp() override {
    setenv("PELMORA_NO_BROWSER", "1", 1);
    EngineTest::SetUp();
    ASSERT_TRUE(rt().LoadSceneNow(3));
    Frames(1);
  }
  int CountNamed(const std::string& name) const {
    int n = 0;
    rt_const().ForEachObject([&](pel::GameObject* o) { n += o->name() == name; });
    return n;
  }
  const pel::Runtime& rt_const() const { return *runtime_; }
};

TEST_F(MenuPartsTest, OneLevelPutsItsWorldIntoTheSceneOnce) {
  EXPECT_EQ(CountNamed("TestWorld"), 1);
  Frames(10);
  EXPECT_EQ(CountNamed("TestWorld"), 1) << "only when it starts";
}

TEST_F(MenuPartsTest, ALinkLabelOpensItsAddressWhenTapped) {
  pel::ScopedTraceCapture trace;
  ASSERT_TRUE(pel::EventSystem::current()->PressPath("Canvas/Link"));
  Frames(2);
  const auto urls = trace.OfKind("url");
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0].Text("url"), "https://example.org/credits");

  ASSERT_TRUE(pel::EventSystem::current()->PressPath("Canvas/Elsewhere"));
  Frames(2);
  EXPECT_EQ(trace.OfKind("url").size(), 1u) << "a tap elsewhere opens nothing";
}

TEST_F(MenuPartsTest, ALinkLabelPressedAndDraggedOffOpensNothing) {
  pel::GameObject* link = rt().FindByPath("Canvas/Link");
  ASSERT_NE(link, nullptr);
  // The link sits 200 canvas units above the centre of a 720x1280 screen.
  const pel::Vec2 on{360, 440}, off{360, 940};
  // With y growing downwards, the label is at 1280 / 2 - 200 = 440, and 940 is 500 lower. This
  // check ties the points to the scene: if the label moves, it fails here.
  ASSERT_EQ(pel::EventSystem::RaycastUI(on), link);
  pel::ScopedTraceCapture trace;
  // Press, move and release each get a frame of their own, so the drag is seen as separate steps.
  pel::Input::Press(on);
  Frames(1);
  pel::Input::Move(off);
  Frames(1);
  pel::Input::Release(off);
  Frames(2);
  EXPECT_TRUE(trace.OfKind("url").empty());
  pel::Input::Press(on);
  Frames(1);
  pel::Input::Release(on);
  Frames(2);
  EXPECT_EQ(trace.OfKind("url").size(), 1u) << "a press and release on the label is a tap";
}

}  // namespace
