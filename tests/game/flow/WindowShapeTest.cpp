// The game on any window shape, read from the pictures the frame loop draws: in a level of
// either world the sky reaches the window's top corners and the ground its bottom edge, and no
// pixel is left to the camera's clear colour; the level's 9.2 x 16 units are whole and centred
// in the rows a banner leaves open; the play scene's and the menu's corner buttons sit in the
// window's corners. The same holds after the window is resized while a level runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/HeadlessWindowBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/OneWorld.h"
#include "game/shapes/DrawLines.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

// Nothing in the game is this colour: a pixel of it is one no piece of the world covers.
const Color kClear{1, 0, 1, 1};
// The ground's earth (tools/levels/make_levels.py C_DIRT).
const Color kDirt{0.55f, 0.40f, 0.29f, 1};

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

struct Size {
  int w, h;
};
const Size kSizes[] = {{720, 1280}, {1280, 720}, {1280, 480}, {400, 1000}, {1440, 2560}};

bool Near(Color a, Color b, float tolerance = 0.03f) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

class WindowShape : public EngineTest {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.screenWidth = size_.w;
    o.screenHeight = size_.h;
    return o;
  }
  void Started() override { LaunchRequest::Set({level_, false}); }

  // A new run at the size, straight into the level (1-based; 0 the menu), with every picture
  // drawn as a window would show it.
  void Run(Size size, int level) {
    size_ = size;
    level_ = level;
    std::error_code ec;  // a first run each time
    std::filesystem::remove_all(dataDir_, ec);
    std::filesystem::create_directories(dataDir_, ec);
    Restart();
    auto backend = std::make_shared<HeadlessWindowBackend>(true);
    backend->Open(size.w, size.h, "window shape");
    RenderSystem::Get().SetBackend(backend);
    ASSERT_TRUE(rt().LoadSceneNow(0));
    if (level == 0) {
      // The health notice, then the privacy panel of a first run.
      for (int f = 0; f < 240 && !(rt().FindByPath("Canvas/PrivacyPanel") &&
                                   rt().FindByPath("Canvas/PrivacyPanel")->activeInHierarchy());
           ++f)
        Frames(1);
      Frames(30);  // the card's pop-in
      return;
    }
    Frames(2);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    camera->backgroundColor = kClear;
    Frames(8);
  }

  const Surface& Picture() const { return RenderSystem::Get().frame(); }

  // The element lies inside the window (less the banner's rows) and in the corner: its gaps to
  // the corner's two edges are each less than half its own height.
  void ExpectInCorner(const std::string& path, Corner corner) {
    SCOPED_TRACE(path);
    GameObject* o = rt().FindByPath(path);
    ASSERT_TRUE(o && o->activeInHierarchy());
    auto* rect = o->GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    const Rect r = rect->ScreenRect();
    const float top = static_cast<float>(Screen::insetTop());
    const float bottom = static_cast<float>(Screen::height() - Screen::insetBottom());
    const float width = static_cast<float>(Screen::width());
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.xMax(), width);
    EXPECT_GE(r.y, top);
    EXPECT_LE(r.yMax(), bottom);
    const bool left = corner == Corner::TopLeft || corner == Corner::BottomLeft;
    const bool upper = corner == Corner::TopLeft || corner == Corner::TopRight;
    const float side = left ? r.x : width - r.xMax();
    const float end = upper ? r.y - top : bottom - r.yMax();
    EXPECT_LT(side, r.height * 0.5f) << "gap to the side edge";
    EXPECT_LT(end, r.height * 0.5f) << "gap to the top or bottom edge";
  }

  // Everything the issue asks of a level's picture at the current size.
  void ExpectLevelFillsTheWindow() {
    const Surface& s = Picture();
    ASSERT_EQ(s.width(), Screen::width());
    ASSERT_EQ(s.height(), Screen::height());
    auto* world = rt().FindObjectOfType<OneWorld>();
    ASSERT_NE(world, nullptr);

    long uncovered = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        if (Near(s.GetPixel(x, y), kClear, 0.002f) && uncovered++ == 0) firstX = x, firstY = y;
    EXPECT_EQ(uncovered, 0) << "pixels left to the clear colour, the first at " << firstX << ", " << firstY;

    for (int x : {0, s.width() - 1}) {
      const Color c = s.GetPixel(x, 0);
      // The sky's gradient runs over the sky as stretched, a little past the view's top.
      EXPECT_TRUE(Near(c, world->bgTopColor, 0.06f)) << "the top corner at x " << x << " is " << Describe(c);
    }
    for (int i = 0; i <= 8; ++i) {
      const int x = (s.width() - 1) * i / 8;
      const Color c = s.GetPixel(x, s.height() - 1);
      EXPECT_TRUE(Near(c, kDirt)) << "the bottom row at x " << x << " is " << Describe(c);
    }

    // The level's view, whole, centred in the rows the insets leave open.
    const Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    const float open = static_cast<float>(Screen::height() - Screen::insetTop() - Screen::insetBottom());
    const Vec2 topLeft = camera->WorldToScreenPoint(Vec2{-4.6f, 8});
    const Vec2 bottomRight = camera->WorldToScreenPoint(Vec2{4.6f, -8});
    EXPECT_GE(topLeft.x, -0.5f);
    EXPECT_LE(bottomRight.x, Screen::width() + 0.5f);
    EXPECT_GE(topLeft.y, Screen::insetTop() - 0.5f);
    EXPECT_LE(bottomRight.y, Screen::height() - Screen::insetBottom() + 0.5f);
    const Vec2 centre = camera->WorldToScreenPoint(Vec2{0, 0});
    EXPECT_NEAR(centre.x, Screen::width() * 0.5f, 0.5f);
    EXPECT_NEAR(centre.y, Screen::insetTop() + open * 0.5f, 0.5f);
    // Fitted, not merely inside: the view fills the open rows or the width.
    const float fill = std::max((bottomRight.x - topLeft.x) / Screen::width(), (bottomRight.y - topLeft.y) / open);
    EXPECT_NEAR(fill, 1.0f, 0.01f);

    ExpectInCorner("Canvas/HomeButton", Corner::TopLeft);
    ExpectInCorner("Canvas/RetryButton", Corner::TopRight);
    ExpectInCorner("Canvas/SkipButton", Corner::BottomLeft);
    ExpectInCorner("Canvas/HintButton", Corner::BottomRight);
  }

  Size size_{720, 1280};
  int level_ = 0;
};

TEST_F(WindowShape, ALevelOfEitherWorldFillsEveryWindowShape) {
  for (int level : {1, 17}) {
    for (const Size& size : kSizes) {
      SCOPED_TRACE("level " + std::to_string(level) + " at " + std::to_string(size.w) + "x" + std::to_string(size.h));
      Run(size, level);
      ExpectLevelFillsTheWindow();
    }
  }
}

TEST_F(WindowShape, AResizedWindowOrABannerIsFollowedAtOnce) {
  Run({720, 1280}, 17);
  ExpectLevelFillsTheWindow();
  struct Step {
    Size size;
    int banner;  // rows the platform covers at the bottom
  };
  for (const Step& step : {Step{{1280, 480}, 0}, Step{{400, 1000}, 0}, Step{{1280, 720}, 200}, Step{{720, 1280}, 112},
                           Step{{1440, 2560}, 0}}) {
    SCOPED_TRACE(std::to_string(step.size.w) + "x" + std::to_string(step.size.h) + " banner " +
                 std::to_string(step.banner));
    Screen::SetSize(step.size.w, step.size.h);
    Screen::SetInsets(0, step.banner);
    Frames(1);
    ExpectLevelFillsTheWindow();
  }
}

TEST_F(WindowShape, AShapeDrawnBesideTheLevelRestsOnTheGroundDrawnThere) {
  Run({1280, 720}, 1);
  const Camera* camera = Camera::main();
  ASSERT_NE(camera, nullptr);
  ASSERT_GT(camera->ViewRect().xMax(), 11) << "the window shows ground beyond the level's wall at x 5";
  auto* drawLines = rt().FindObjectOfType<DrawLines>();
  ASSERT_NE(drawLines, nullptr);
  auto screen = [&](Vec2 world) { return camera->WorldToScreenPoint(world); };
  // A square outline at x 9..10.5, drawn one point a frame.
  std::vector<Vec2> outline;
  const Vec2 corners[] = {{9, -2}, {10.5f, -2}, {10.5f, -3.5f}, {9, -3.5f}, {9, -2.1f}};
  for (int c = 0; c + 1 < 5; ++c)
    for (int i = 0; i < 6; ++i) outline.push_back(corners[c] + (corners[c + 1] - corners[c]) * (i / 6.0f));
  outline.push_back(corners[4]);
  Input::Press(screen(outline.front()));
  Frames(1);
  Handle<GameObject> shape = drawLines->activeShape;
  ASSERT_TRUE(shape);
  for (std::size_t i = 1; i < outline.size(); ++i) {
    Input::Move(screen(outline[i]));
    Frames(1);
  }
  Input::Release(screen(outline.back()));
  Frames(180);
  ASSERT_TRUE(shape) << "the shape was kept";
  auto* collider = shape->GetComponent<Collider2D>();
  ASSERT_NE(collider, nullptr);
  const Bounds2D b = collider->bounds();
  EXPECT_NEAR(b.min.y, -6.0f, 0.1f) << "resting on the ground's top";
  EXPECT_GT(b.min.x, 8.0f) << "where it was drawn, beside the level";
}

TEST_F(WindowShape, TheMenuFitsItsPanelsWholeItsGroundToTheBottomAndItsButtonsToTheCorners) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    Run(size, 0);
    GameObject* card = rt().FindByPath("Canvas/PrivacyPanel/Card");
    ASSERT_TRUE(card && card->activeInHierarchy());
    const Rect r = card->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.xMax() <= size.w && r.yMax() <= size.h)
        << "the privacy card lies whole in the window: " << r.x << ", " << r.y << " to " << r.xMax() << ", "
        << r.yMax();
    ASSERT_TRUE(EventSystem::current()->PressPath("Canvas/PrivacyPanel/Card/Continue"));
    Frames(30);
    const Surface& s = Picture();
    ASSERT_EQ(s.width(), size.w);
    const Color sky = Camera::main()->backgroundColor;
    for (int i = 0; i <= 8; ++i) {
      const int x = (s.width() - 1) * i / 8;
      const Color c = s.GetPixel(x, s.height() - 1);
      EXPECT_FALSE(Near(c, sky, 0.01f)) << "sky at the bottom row, x " << x;
      EXPECT_GT(c.g, c.b + 0.15f) << "the bottom row at x " << x << " is not grass but " << Describe(c);
    }
    ExpectInCorner("Canvas/Menu/AgeButton", Corner::TopLeft);
    ExpectInCorner("Canvas/Menu/SettingsButton", Corner::TopRight);
  }
}

}  // namespace
}  // namespace pel::test
