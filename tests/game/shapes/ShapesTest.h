#pragma once
// Fixture for the drawn-shape tests: the test play scene (tests/resources/shapes/Scenes/1.json:
// camera, Globals, Manager with its ink bar and notification line, DrawLines with one red) and
// its level (ground, an "obstaculo" box, a "spike" box on the ground, a "redzone" trigger).
// Drawing goes through the real input and frame loop: a press, one pointer sample per frame,
// a release, all in world units converted to screen pixels by the main camera.
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "game/flow/GameEntry.h"
#include "game/flow/Globals.h"
#include "game/flow/Manager.h"
#include "game/shapes/DrawLines.h"
#include "game/shapes/KeepPosition.h"
#include "game/shapes/Line.h"
#include "support/EngineTest.h"

namespace shapes_test {

// Level layout of Levels/ShapesTest, world units.
inline constexpr pel::Vec2 kObstacle{-1.5f, 1.5f};  // 1 x 1 box
inline constexpr pel::Vec2 kSpike{1.5f, -4.0f};     // 1.2 x 0.6 box on the ground
inline constexpr pel::Vec2 kRedZone{1.5f, 2.5f};    // 1.2 x 1.2 trigger
inline constexpr float kGroundTop = -4.3f;

// n points on a circle, counter-clockwise from angle 0.
inline std::vector<pel::Vec2> Circle(pel::Vec2 c, float r, int n) {
  std::vector<pel::Vec2> pts;
  for (int i = 0; i < n; ++i) {
    float a = 2 * pel::kPi * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

class ShapesTest : public pel::test::EngineTest {
 protected:
  std::string ResourceArea() override { return "shapes"; }

  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(rt().LoadSceneNow(1));
    Frames(1);  // the manager creates the level
    ASSERT_NE(manager(), nullptr);
    ASSERT_NE(drawLines(), nullptr);
  }

  Manager* manager() const { return Manager::Instance(); }
  DrawLines* drawLines() { return rt().FindObjectOfType<DrawLines>(); }
  pel::Vec2 Screen(pel::Vec2 world) { return pel::Camera::main()->WorldToScreenPoint(world); }

  // Presses at the first point (DrawLines makes the shape in that frame), lets the shape start
  // and take that point, then moves through the rest one frame each. Returns the new shape.
  pel::GameObject* Stroke(const std::vector<pel::Vec2>& pts) {
    pel::Input::Press(Screen(pts.front()));
    Frames(1);
    pel::GameObject* shape = drawLines()->activeShape.get();
    Frames(1);
    for (std::size_t i = 1; i < pts.size(); ++i) {
      pel::Input::Move(Screen(pts[i]));
      Frames(1);
    }
    return shape;
  }
  // Releases at the last point; the shape finishes in that frame.
  void Release(pel::Vec2 at) {
    pel::Input::Release(Screen(at));
    Frames(1);
  }
  pel::GameObject* Draw(const std::vector<pel::Vec2>& pts) {
    pel::GameObject* shape = Stroke(pts);
    Release(pts.back());
    return shape;
  }
  // A press and a release in the same frame at a world point.
  void Tap(pel::Vec2 at) {
    pel::Input::Press(Screen(at));
    pel::Input::Release(Screen(at));
    Frames(1);
  }

  static Line* LineOf(pel::GameObject* shape) { return shape ? shape->GetComponent<Line>() : nullptr; }
  static bool IsRegistered(pel::GameObject* shape) {
    auto* entry = Pelmora::GameEntry::Instance();
    if (!entry || !shape) return false;
    for (auto& h : entry->linesObjects)
      if (h.get() == shape) return true;
    return false;
  }
  // Children of a finished shape that hold the dressing (back layer first, then shadow).
  static std::vector<pel::GameObject*> Dressing(pel::GameObject* shape) {
    std::vector<pel::GameObject*> out;
    for (pel::GameObject* child : shape->transform().children())
      if (child->GetComponent<KeepPosition>() && !child->isDestroyPending()) out.push_back(child);
    return out;
  }
};

}  // namespace shapes_test
