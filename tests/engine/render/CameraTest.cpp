/*
 * Checks the mapping between screen pixels and world units, and which camera is the main one. The
 * parameterised tests run on a portrait and a landscape screen. They compare the conversions with
 * values worked out from the camera's size and position, then draw a small marker and read its
 * pixel from a captured frame, so that the conversions and the drawing cannot drift apart. The
 * remaining tests cover choosing the main camera and drawing with none.
 */
#include <gtest/gtest.h>

#include "RenderTest.h"
#include "engine/core/Screen.h"

namespace pel::test {
namespace {

struct ScreenCase {
  int width, height;
};

class CameraAtScreen : public RenderTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  // Sets the screen size in the runtime's options, so each parameter gets a runtime with that
  // screen.
  RuntimeOptions Options() override {
    RuntimeOptions o = RenderTest::Options();
    o.screenWidth = GetParam().width;
    o.screenHeight = GetParam().height;
    return o;
  }
};

TEST_P(CameraAtScreen, ScreenPointsMapToTheWorldRectangleTheCameraSees) {
  const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
  Camera* cam = MakeCamera(4, {2, -1});
  Frames(1);
  ASSERT_EQ(Camera::main(), cam);
  const float aspect = w / h;
  EXPECT_FLOAT_EQ(cam->aspect(), aspect);
  // Size 4 is half the visible height, so 8 units fill the screen: 1280 / 8 = 160 pixels per unit
  // in portrait, 720 / 8 = 90 in landscape.
  EXPECT_FLOAT_EQ(cam->pixelsPerUnit(), h / 8);

  // Corners and centre: y goes down on screen and up in the world.
  Vec2 topLeft = cam->ScreenToWorldPoint(Vec2{0, 0});
  Vec2 centre = cam->ScreenToWorldPoint(Vec2{w / 2, h / 2});
  Vec2 bottomRight = cam->ScreenToWorldPoint(Vec2{w, h});
  // In portrait the aspect is 0.5625, so x runs from 2 - 2.25 = -0.25 to 4.25, while y runs from 3
  // down to -5 on both screens.
  EXPECT_NEAR(topLeft.x, 2 - 4 * aspect, 1e-4);
  EXPECT_NEAR(topLeft.y, 3, 1e-4);
  EXPECT_NEAR(centre.x, 2, 1e-4);
  EXPECT_NEAR(centre.y, -1, 1e-4);
  EXPECT_NEAR(bottomRight.x, 2 + 4 * aspect, 1e-4);
  EXPECT_NEAR(bottomRight.y, -5, 1e-4);

  RectF view = cam->ViewRect();
  EXPECT_NEAR(view.xMin(), topLeft.x, 1e-4);
  EXPECT_NEAR(view.yMax(), topLeft.y, 1e-4);
  EXPECT_NEAR(view.width, 8 * aspect, 1e-4);
  EXPECT_NEAR(view.height, 8, 1e-4);

  // And back again, with the depth in front of the camera.
  Vec3 world = cam->ScreenToWorldPoint(Vec3{w * 0.25f, h * 0.75f, 10});
  // Depth 10 lands on world z 0, so a screen point's z is measured from the camera and not from
  // the world's origin.
  EXPECT_NEAR(world.z, 0, 1e-4);
  Vec3 screen = cam->WorldToScreenPoint(world);
  EXPECT_NEAR(screen.x, w * 0.25f, 1e-3);
  EXPECT_NEAR(screen.y, h * 0.75f, 1e-3);
  EXPECT_NEAR(screen.z, 10, 1e-4);
}

TEST_P(CameraAtScreen, AQuadPlacedAtAScreenPointIsDrawnUnderThatPixel) {
  const int w = GetParam().width, h = GetParam().height;
  Camera* cam = MakeCamera(4, {2, -1});
  // A small quad at the world point under pixel (w/5, 2h/3).
  Vec2 target = cam->ScreenToWorldPoint(Vec2{w / 5.0f + 0.5f, 2 * h / 3.0f + 0.5f});
  // The half pixel added above aims at the pixel's centre. The quad is 0.05 * 160 = 8 pixels wide
  // in portrait and 4.5 in landscape, so the probe 40 pixels to the right sees background.
  MakeQuad("Marker", target, {0.05f, 0.05f}, {1, 1, 0, 1});
  Png png = CaptureNextFrame();
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.width, w);
  EXPECT_EQ(png.height, h);
  EXPECT_THAT(png.At(w / 5, 2 * h / 3), IsNear(Rgba{255, 255, 0, 255}, 1));
  EXPECT_THAT(png.At(w / 5 + 40, 2 * h / 3), IsNear(ToRgba(kBackground), 1));
}

TEST_P(CameraAtScreen, ACameraFittedToTheInsetsSeesItsViewInTheRowsLeftOpen) {
  const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
  Camera* cam = MakeCamera(4, {2, -1});
  Screen::SetInsets(30, 200);
  EXPECT_FLOAT_EQ(cam->pixelsPerUnit(), h / 8) << "a camera that does not fit them ignores the insets";
  cam->fitScreenInsets = true;
  // The insets take 30 rows at the top and 200 at the bottom. Of 1280 rows 1050 stay open, which
  // gives 131.25 pixels per unit instead of 160.
  const float rows = h - 230;
  EXPECT_FLOAT_EQ(cam->aspect(), w / rows);
  EXPECT_FLOAT_EQ(cam->pixelsPerUnit(), rows / 8);
  // The open rows show orthographicSize above and below the camera's position.
  EXPECT_NEAR(cam->ScreenToWorldPoint(Vec2{w / 2, 30}).y, 3, 1e-3);
  EXPECT_NEAR(cam->ScreenToWorldPoint(Vec2{w / 2, h - 200}).y, -5, 1e-3);
  const Vec2 centre = cam->WorldToScreenPoint(Vec2{2, -1});
  EXPECT_NEAR(centre.x, w / 2, 1e-3);
  EXPECT_NEAR(centre.y, 30 + rows / 2, 1e-3);
  // The whole screen, banner rows included, is the view.
  const RectF view = cam->ViewRect();
  // The view reaches past the open rows: in portrait the top is 3 + 30 / 131.25, about 3.23, and
  // the bottom -5 - 200 / 131.25, about -6.52.
  EXPECT_NEAR(view.yMax(), cam->ScreenToWorldPoint(Vec2{0, 0}).y, 1e-3);
  EXPECT_NEAR(view.yMin(), cam->ScreenToWorldPoint(Vec2{0, h}).y, 1e-3);
  EXPECT_NEAR(view.xMax(), cam->ScreenToWorldPoint(Vec2{w, 0}).x, 1e-3);
  // Drawing uses the same map: a marker at a screen point lands under that pixel.
  const Vec2 target = cam->ScreenToWorldPoint(Vec2{w / 3 + 0.5f, h - 260 + 0.5f});
  // The marker sits 60 rows above the bottom inset. In landscape it is only about 3 pixels wide,
  // centred near x 427.2, which still covers the probed pixel 426.
  MakeQuad("Marker", target, {0.05f, 0.05f}, {1, 1, 0, 1});
  Png png = CaptureNextFrame();
  ASSERT_TRUE(png.ok());
  EXPECT_THAT(png.At(static_cast<int>(w / 3), static_cast<int>(h - 260)), IsNear(Rgba{255, 255, 0, 255}, 1));
}

INSTANTIATE_TEST_SUITE_P(Aspects, CameraAtScreen, ::testing::Values(ScreenCase{720, 1280}, ScreenCase{1280, 720}),
                         [](const auto& p) {
                           // Test names allow only letters, digits and underscores, so the sizes
                           // are joined with an x.
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

class Cameras : public RenderTest {};

TEST_F(Cameras, TheMainCameraIsTheTaggedOneAndDisabledCamerasAreSkipped) {
  GameObject* plain = rt().CreateObject("Plain");
  auto* first = plain->AddComponent<Camera>();
  // An untagged camera serves as main as long as no tagged one is active.
  EXPECT_EQ(Camera::main(), first);
  Camera* tagged = MakeCamera();
  EXPECT_EQ(Camera::main(), tagged);
  // Switching off the whole object and disabling just the component, as done below, both take a
  // camera out of the choice.
  tagged->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), first);
  first->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  rt().Destroy(plain);
  Frames(1);
  tagged->gameObject()->SetActive(true);
  EXPECT_EQ(Camera::main(), tagged);
}

TEST_F(Cameras, WithoutACameraAFrameIsBlackAndNothingIsVisible) {
  MeshRenderer* quad = MakeQuad("Quad", {0, 0}, {1, 1}, {1, 0, 0, 1});
  Png png = CaptureNextFrame();
  ASSERT_TRUE(png.ok());
  // Exactly black and opaque, with no tolerance, so neither the quad nor a background colour was
  // drawn.
  EXPECT_THAT(png.At(360, 640), IsNear(Rgba{0, 0, 0, 255}, 0));
  EXPECT_FALSE(quad->isVisible());
}

}  // namespace
}  // namespace pel::test
