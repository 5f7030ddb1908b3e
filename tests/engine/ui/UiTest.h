#pragma once
// Fixture for the UI tests: the ui test resources, the test scene's objects by path, scripted
// pointer input and pictures taken through the frame loop.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/render/RenderSystem.h"
#include "support/EngineTest.h"

namespace pel::test {

// Screen points of the test scene (720x1280, the canvas's reference size).
inline constexpr Vec2 kButtonCentre{360, 340};
inline constexpr Vec2 kPanelBesideButton{100, 340};
inline constexpr Vec2 kNothing{360, 600};
inline constexpr Vec2 kOnSwitch{180, 1140};
inline constexpr Vec2 kOffSwitch{540, 1140};
inline constexpr Vec2 kLockedButton{360, 740};

class UiTest : public EngineTest {
 protected:
  std::string ResourceArea() override { return "ui"; }

  void LoadTestScene() { ASSERT_TRUE(rt().LoadSceneNow(0)); }

  GameObject* At(const char* path) {
    GameObject* o = rt().FindByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  template <class T>
  T* Get(const char* path) {
    GameObject* o = At(path);
    T* c = o ? o->GetComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << path;
    return c;
  }

  void Press(Vec2 p) {
    Input::Press(p);
    Frames(1);
  }
  void Move(Vec2 p) {
    Input::Move(p);
    Frames(1);
  }
  void Release(Vec2 p) {
    Input::Release(p);
    Frames(1);
  }
  // A press and a release between two frames, as a quick tap gives.
  void Tap(Vec2 p) {
    Input::Press(p);
    Input::Release(p);
    Frames(1);
  }

  // The picture of the next frame, drawn through the frame loop.
  const Surface& Picture() {
    RenderSystem::Get().RequestCapture(dataDir_ + "/picture.png");
    Frames(1);
    return RenderSystem::Get().frame();
  }
};

}  // namespace pel::test
