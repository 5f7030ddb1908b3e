// Screen insets (the platform's banner along an edge) and input taken by the platform.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UiTest.h"

namespace pel::test {
namespace {

// Checks that canvas layout follows the screen insets and that swallowed input comes back with the
// next sample. The layout tests build a bottom-anchored button, change the static Screen state and
// read the button's rectangle again without running a frame in between. The input test drives
// Input by hand, calling Sample where a new frame should begin.
class ScreenInsets : public UiTest {
 protected:
  // A button-sized element anchored to the bottom edge of a new root canvas.
  RectTransform* BottomElement(bool ignoreInsets) {
    GameObject* root = GameObject::Create("Root");
    root->AddComponent<Canvas>()->ignoreScreenInsets = ignoreInsets;
    GameObject* e = GameObject::Create("Button", &root->transform());
    auto* rt = e->AddComponent<RectTransform>();
    // Anchor and pivot both lie on the bottom edge, so the offset of 20 is the gap below the
    // button. Screen y grows downwards: at scale 1 on 1280 rows, yMax is 1280 - 20 = 1260.
    rt->anchorMin = rt->anchorMax = {0.5f, 0};
    rt->pivot = {0.5f, 0};
    rt->sizeDelta = {200, 80};
    rt->anchoredPosition = {0, 20};
    return rt;
  }
};

TEST_F(ScreenInsets, CanvasesLayOutClearOfTheInsetsUnlessTheyIgnoreThem) {
  RectTransform* clear = BottomElement(false);
  RectTransform* under = BottomElement(true);
  EXPECT_NEAR(clear->ScreenRect().yMax(), 1280 - 20, 0.01);
  Screen::SetInsets(30, 112);
  EXPECT_NEAR(clear->ScreenRect().yMax(), 1280 - 112 - 20, 0.01) << "moved up clear of the bottom inset";
  EXPECT_NEAR(under->ScreenRect().yMax(), 1280 - 20, 0.01) << "the banner's own canvas stays";
  // A negative inset counts as 0, so the layout returns to the full screen height.
  Screen::SetInsets(-5, 0);
  EXPECT_EQ(Screen::insetTop(), 0);
  EXPECT_NEAR(clear->ScreenRect().yMax(), 1280 - 20, 0.01);
  Screen::SetInsets(0, 50);
  Restart();
  EXPECT_EQ(Screen::insetBottom(), 0) << "a new run starts without insets";
}

TEST_F(ScreenInsets, AnExpandingCanvasFitsTheWholeReferenceIntoTheRowsLeftOpen) {
  RectTransform* button = BottomElement(false);
  Canvas* canvas = button->gameObject()->transform().parent()->gameObject()->GetComponent<Canvas>();
  canvas->screenMatchMode = ScreenMatchMode::Expand;
  struct Case {
    int w, h, banner;
    float scale;
  };
  // Expand takes the smaller of width / 720 and open height / 1280. For 1280x720 with a banner of
  // 200, 520 rows stay open: min(1.778, 0.406) gives 520 / 1280.
  for (const Case& c : {Case{720, 1280, 0, 1.0f}, Case{1280, 480, 0, 0.375f}, Case{400, 1000, 0, 400 / 720.0f},
                        Case{1280, 720, 200, 520 / 1280.0f}, Case{720, 1280, 112, 1168 / 1280.0f}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " banner " + std::to_string(c.banner));
    Screen::SetSize(c.w, c.h);
    Screen::SetInsets(0, c.banner);
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
    EXPECT_NEAR(button->ScreenRect().height, 80 * c.scale, 1e-3f);
    EXPECT_NEAR(button->ScreenRect().yMax(), c.h - c.banner - 20 * c.scale, 1e-3f) << "anchored at the open bottom";
  }
  // Shrink takes the larger ratio instead: 1280 / 720 = 1.778 wins over 480 / 1280 = 0.375.
  canvas->screenMatchMode = ScreenMatchMode::Shrink;
  Screen::SetInsets(0, 0);
  Screen::SetSize(1280, 480);
  EXPECT_NEAR(canvas->scaleFactor(), 1280 / 720.0f, 1e-4f) << "the smallest scale that fills the screen";
}

TEST_F(ScreenInsets, SwallowedInputIsHiddenUntilTheNextFrameSamples) {
  Input::Press({100, 200});
  Input::KeyDown("escape");
  Input::Sample();
  ASSERT_TRUE(Input::GetMouseButtonDown(0));
  ASSERT_TRUE(Input::GetKeyDown("escape"));
  Input::Swallow();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetKeyDown("escape"));
  EXPECT_EQ(Input::mousePosition(), (Vec2{100, 200}));
  // No new press came in, so this sample brings back only the held state.
  Input::Sample();
  EXPECT_TRUE(Input::GetMouseButton(0)) << "the press is still held in the next frame";
  Input::Release({100, 200});
  Input::Sample();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

}  // namespace
}  // namespace pel::test
