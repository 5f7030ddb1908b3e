// Screen insets (the platform's banner along an edge) and input taken by the platform.
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UiTest.h"

namespace pel::test {
namespace {

class ScreenInsets : public UiTest {
 protected:
  // A button-sized element anchored to the bottom edge of a new root canvas.
  RectTransform* BottomElement(bool ignoreInsets) {
    GameObject* root = GameObject::Create("Root");
    root->AddComponent<Canvas>()->ignoreScreenInsets = ignoreInsets;
    GameObject* e = GameObject::Create("Button", &root->transform());
    auto* rt = e->AddComponent<RectTransform>();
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
  Screen::SetInsets(-5, 0);
  EXPECT_EQ(Screen::insetTop(), 0);
  EXPECT_NEAR(clear->ScreenRect().yMax(), 1280 - 20, 0.01);
  Screen::SetInsets(0, 50);
  Restart();
  EXPECT_EQ(Screen::insetBottom(), 0) << "a new run starts without insets";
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
  Input::Sample();
  EXPECT_TRUE(Input::GetMouseButton(0)) << "the press is still held in the next frame";
  Input::Release({100, 200});
  Input::Sample();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

}  // namespace
}  // namespace pel::test
