// The play scene's camera keeps the level's 9.2 x 16 units in view whatever the window's shape.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "game/flow/CameraFit.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class CameraFitting : public EngineTest {};

TEST_F(CameraFitting, TheViewGrowsOnTheLongerSideAndNeverCutsTheLevel) {
  GameObject* cam = rt().CreateObject("Main Camera");
  auto* camera = cam->AddComponent<Camera>();
  auto* fit = cam->AddComponent<CameraFit>();
  struct Case {
    int w, h;
    float size;  // half the view height
  };
  for (const Case& c : {Case{720, 1280, 9.2f / 2 / (720.0f / 1280.0f)}, Case{1280, 720, 8.0f},
                        Case{1080, 1920, 9.2f / 2 / (1080.0f / 1920.0f)}, Case{600, 1400, 4.6f * 1400 / 600}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen::SetSize(c.w, c.h);
    Frames(1);
    EXPECT_NEAR(camera->orthographicSize, c.size, 1e-3f);
    const RectF view = camera->ViewRect();
    EXPECT_GE(view.width + 1e-3f, fit->viewWidth);
    EXPECT_GE(view.height + 1e-3f, fit->viewHeight);
  }
}

}  // namespace
}  // namespace pel::test
