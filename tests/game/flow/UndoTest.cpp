// Undo in the game's own play scene, through the frame loop with drawn strokes: the Undo
// button beside Retry, Ctrl+Z and Backspace each remove the newest shape still in the level, as
// a tap on it would, and leave the older ones; nothing once none is left or the level is
// complete; never a scene load, a retry's events or an ad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/Manager.h"
#include "game/shapes/Line.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class Undo : public EngineTest {
 protected:
  void Started() override { LaunchRequest::Set({2, false}); }
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(rt().LoadSceneNow(0));
    Frames(3);
    ASSERT_NE(Manager::Instance(), nullptr);
  }

  Vec2 Screen(Vec2 world) { return Camera::main()->WorldToScreenPoint(world); }

  // A square outline of side 1.2 with its top-left corner at the point, one sample a frame.
  Handle<GameObject> DrawSquare(Vec2 at) {
    const Vec2 corners[] = {at, at + Vec2{1.2f, 0}, at + Vec2{1.2f, -1.2f}, at + Vec2{0, -1.2f}, at + Vec2{0, -0.1f}};
    Input::Press(Screen(corners[0]));
    Frames(1);
    for (int c = 0; c + 1 < 5; ++c)
      for (int i = 1; i <= 5; ++i) {
        Input::Move(Screen(corners[c] + (corners[c + 1] - corners[c]) * (i / 5.0f)));
        Frames(1);
      }
    Input::Release(Screen(corners[4]));
    Frames(3);
    Handle<GameObject> newest;
    for (Line* l : rt().FindObjectsOfType<Line>())
      if (l->lineState == LineState::Finish_State && !l->gameObject()->isDestroyPending()) newest = l->gameObject();
    return newest;
  }

  // A removed shape goes out of the level as a tapped one does: hidden at once, its object
  // kept until the level ends.
  static bool InLevel(const Handle<GameObject>& shape) { return shape && shape->activeSelf(); }

  // Shapes the player can see.
  int Shapes() {
    int n = 0;
    for (Line* l : rt().FindObjectsOfType<Line>())
      n += l->lineState == LineState::Finish_State && !l->gameObject()->isDestroyPending();
    return n;
  }

  enum class Way { Button, CtrlZ, Backspace };
  void DoUndo(Way way) {
    switch (way) {
      case Way::Button: ASSERT_TRUE(EventSystem::current()->PressPath("Canvas/UndoButton")); break;
      case Way::CtrlZ: Input::KeyDown("ctrl+z"); break;
      case Way::Backspace: Input::KeyDown("backspace"); break;
    }
    Frames(2);
  }

  // Apart in the open sky under the purple line; they fall on the left zone and the ground
  // between the zones, so the level is never complete.
  const Vec2 kSpots[3] = {{-4.2f, 1.0f}, {-2.6f, 1.0f}, {-1.0f, 1.0f}};
  ScopedTraceCapture trace;
};

TEST_F(Undo, RemovesTheNewestShapeAndKeepsTheOlderOnesAfterOneTwoOrThreeShapes) {
  struct Case {
    int drawn;
    Way way;
    const char* name;
  } cases[] = {{1, Way::Button, "one shape, the button"},
               {2, Way::CtrlZ, "two shapes, Ctrl+Z"},
               {3, Way::Backspace, "three shapes, Backspace"}};
  Manager* manager = Manager::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Handle<GameObject>> shapes;
    for (int i = 0; i < c.drawn; ++i) {
      shapes.push_back(DrawSquare(kSpots[i]));
      ASSERT_TRUE(shapes.back()) << "shape " << i + 1 << " was kept";
    }
    ASSERT_EQ(Shapes(), c.drawn);
    const std::size_t sounds = trace.OfKind("sound").size();
    const std::size_t events = trace.OfKind("event").size();

    DoUndo(c.way);
    EXPECT_EQ(Shapes(), c.drawn - 1);
    EXPECT_FALSE(InLevel(shapes.back())) << "the newest went";
    for (int i = 0; i + 1 < c.drawn; ++i) EXPECT_TRUE(InLevel(shapes[i])) << "shape " << i + 1 << " stays";
    EXPECT_GT(trace.OfKind("sound").size(), sounds) << "with the sound of a tapped shape";

    // The rest, newest first, then nothing to take.
    for (int left = c.drawn - 1; left > 0; --left) {
      DoUndo(c.way);
      EXPECT_EQ(Shapes(), left - 1);
      EXPECT_FALSE(InLevel(shapes[static_cast<std::size_t>(left)]));
      EXPECT_EQ(InLevel(shapes[0]), left > 1);
    }
    DoUndo(c.way);
    EXPECT_EQ(Shapes(), 0);

    EXPECT_EQ(Manager::Instance(), manager) << "no scene load: no retry";
    EXPECT_FALSE(manager->gamesHasFinished);
    std::vector<std::string> names;
    for (std::size_t i = events; i < trace.OfKind("event").size(); ++i)
      names.push_back(trace.OfKind("event")[i].Text("name"));
    EXPECT_EQ(names, std::vector<std::string>{}) << "no start_stage, no adshow";
    int adRecords = 0;
    for (const auto& r : trace.OfKind("ad")) adRecords += r.Text("op") == "show";
    EXPECT_EQ(adRecords, 0);
  }
}

TEST_F(Undo, DoesNothingOnceTheLevelIsComplete) {
  Handle<GameObject> shape = DrawSquare(kSpots[0]);
  ASSERT_TRUE(shape);
  ASSERT_TRUE(EventSystem::current()->PressPath("Canvas/SkipButton"));
  Frames(2);
  ASSERT_TRUE(Manager::Instance()->gamesHasFinished);
  for (Way way : {Way::Button, Way::CtrlZ, Way::Backspace}) {
    if (way == Way::Button) {
      // The level-complete card lies over the play buttons; the button's own call is what a
      // press that reached it would make.
      Manager::Instance()->Undo();
      Frames(2);
    } else {
      DoUndo(way);
    }
    EXPECT_TRUE(InLevel(shape));
    EXPECT_EQ(Shapes(), 1);
  }
}

}  // namespace
}  // namespace pel::test
