#include <gtest/gtest.h>

#include <filesystem>

#include "RenderTest.h"
#include "engine/render/HeadlessWindowBackend.h"
#include "engine/render/Surface.h"

namespace pel::test {
namespace {

class HeadlessPicture : public RenderTest {};

TEST_F(HeadlessPicture, ARedQuadIsRedInsideBackgroundOutsideAndBlendedOnItsEdge) {
  MakeCamera(5);  // 720x1280: 128 pixels per unit, world origin at pixel (360, 640)
  // Half a pixel off the pixel grid on the left, so the column at x = 232 is half covered.
  const float half = 0.5f / 128;
  MakeQuad("Red", {half, 0}, {1, 1}, {1, 0, 0, 1});
  Png png = CaptureNextFrame();
  ASSERT_TRUE(png.ok());
  ASSERT_EQ(png.width, 720);
  ASSERT_EQ(png.height, 1280);
  const Rgba red{255, 0, 0, 255}, bg = ToRgba(kBackground);
  EXPECT_THAT(png.At(360, 640), IsNear(red, 0));
  EXPECT_THAT(png.At(234, 514), IsNear(red, 0));
  EXPECT_THAT(png.At(100, 100), IsNear(bg, 0));
  EXPECT_THAT(png.At(231, 640), IsNear(bg, 0));
  EXPECT_THAT(png.At(360, 511), IsNear(bg, 0));
  // The half-covered column: half red, half background.
  Rgba mixed{(255 + bg.r) / 2, bg.g / 2, bg.b / 2, 255};
  EXPECT_THAT(png.At(232, 640), IsNear(mixed, 2));
  // The right edge moved half a pixel in too: pixel 488 is half covered, 487 fully.
  EXPECT_THAT(png.At(488, 640), IsNear(mixed, 2));
  EXPECT_THAT(png.At(487, 640), IsNear(red, 0));
  // The picture is opaque everywhere.
  EXPECT_EQ(png.At(0, 0).a, 255);
}

TEST_F(HeadlessPicture, ACornerCutDiagonallyIsCoveredByArea) {
  MakeCamera(5);
  // A triangle whose hypotenuse runs through pixel centres' corners: pixels on the diagonal
  // are half covered.
  GameObject* o = rt().CreateObject("Tri");
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->triangles = {0, 1, 2};
  o->AddComponent<MeshFilter>()->SetMesh(mesh);
  o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>(Color{1, 1, 1, 1}));
  Png png = CaptureNextFrame();
  const Rgba bg = ToRgba(kBackground);
  // Pixel (360 + k, 640 - 128 + k) sits on the hypotenuse x + y = 1 (screen: x - 360 = 128 - (640 - y)).
  for (int k : {10, 64, 100}) {
    int x = 360 + k, y = 640 - 128 + k;
    Rgba mixed{(255 + bg.r) / 2, (255 + bg.g) / 2, (255 + bg.b) / 2, 255};
    EXPECT_THAT(png.At(x, y), IsNear(mixed, 2)) << "k = " << k;
    EXPECT_THAT(png.At(x - 1, y), IsNear(Rgba{255, 255, 255, 255}, 0));
    EXPECT_THAT(png.At(x + 1, y), IsNear(bg, 0));
  }
}

TEST_F(HeadlessPicture, CapturesAreWrittenOnceAndOnlyFramesThatAreWantedAreDrawn) {
  MakeCamera(5);
  MakeQuad("Red", {0, 0}, {1, 1}, {1, 0, 0, 1});
  Frames(3);
  EXPECT_EQ(RenderSystem::Get().rasterizedFrames(), 0);
  int calls = 0;
  const std::string file = dataDir_ + "/shots/one.png";
  RenderSystem::Get().RequestCapture(file, [&](bool ok) {
    ++calls;
    EXPECT_TRUE(ok);
  });
  EXPECT_TRUE(RenderSystem::Get().capturePending());
  Frames(2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(RenderSystem::Get().rasterizedFrames(), 1);
  EXPECT_FALSE(RenderSystem::Get().capturePending());
  EXPECT_TRUE(std::filesystem::exists(file)) << "missing folders are made";

  // A file that cannot be written is reported through the callback and the log.
  bool result = true;
  std::filesystem::create_directories(dataDir_ + "/taken.png");
  RenderSystem::Get().RequestCapture(dataDir_ + "/taken.png", [&](bool ok) { result = ok; });
  Frames(1);
  EXPECT_FALSE(result);
  EXPECT_TRUE(log_->Contains("[Render] cannot write"));

  // Outside the frame.
  EXPECT_TRUE(RenderSystem::Get().CaptureFrame(dataDir_ + "/now.png"));
  EXPECT_TRUE(ReadPng(dataDir_ + "/now.png").ok());
}

TEST_F(HeadlessPicture, OverlaysDrawAfterTheWorldInTheirOrder) {
  MakeCamera(5);
  MakeQuad("Red", {0, 0}, {1, 1}, {1, 0, 0, 1});
  auto& rs = RenderSystem::Get();
  std::vector<int> calls;
  int late = rs.AddOverlay(200, [&](Surface& s) {
    calls.push_back(200);
    s.FillRect({350, 630, 20, 20}, Paint::Solid({0, 0, 1, 1}));
  });
  rs.AddOverlay(100, [&](Surface& s) {
    calls.push_back(100);
    s.FillRect({340, 620, 40, 40}, Paint::Solid({0, 1, 0, 1}));
  });
  Frames(1);
  EXPECT_TRUE(calls.empty()) << "overlays run only when a picture is made";
  Png png = CaptureNextFrame();
  EXPECT_EQ(calls, (std::vector<int>{100, 200}));
  EXPECT_THAT(png.At(360, 640), IsNear(Rgba{0, 0, 255, 255}, 0));
  EXPECT_THAT(png.At(345, 625), IsNear(Rgba{0, 255, 0, 255}, 0));
  EXPECT_THAT(png.At(300, 640), IsNear(Rgba{255, 0, 0, 255}, 0));
  rs.RemoveOverlay(late);
  EXPECT_EQ(rs.overlayCount(), 1u);
  Png after = CaptureNextFrame("after.png");
  EXPECT_THAT(after.At(360, 640), IsNear(Rgba{0, 255, 0, 255}, 0));
}

TEST_F(HeadlessPicture, ABackendThatWantsFramesGetsEveryPicture) {
  MakeCamera(5);
  MakeQuad("Red", {0, 0}, {1, 1}, {1, 0, 0, 1});
  auto backend = std::make_shared<HeadlessWindowBackend>(true);
  ASSERT_TRUE(backend->Open(720, 1280, "test"));
  RenderSystem::Get().SetBackend(backend);
  Frames(4);
  EXPECT_EQ(backend->presentCount(), 4);
  EXPECT_EQ(RenderSystem::Get().rasterizedFrames(), 4);
  const Surface& last = backend->lastFrame();
  ASSERT_EQ(last.width(), 720);
  EXPECT_EQ(last.GetPixel(360, 640), Color(1, 0, 0, 1));

  // A back end that does not keep frames asks for none.
  auto quiet = std::make_shared<HeadlessWindowBackend>();
  ASSERT_TRUE(quiet->Open(720, 1280, "quiet"));
  RenderSystem::Get().SetBackend(quiet);
  Frames(2);
  EXPECT_EQ(quiet->presentCount(), 0);
  EXPECT_FALSE(quiet->Open(0, 10, "bad"));
  EXPECT_FALSE(quiet->lastError().empty());
}

}  // namespace
}  // namespace pel::test
