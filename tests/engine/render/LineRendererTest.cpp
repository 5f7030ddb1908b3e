#include <gtest/gtest.h>

#include "RenderTest.h"
#include "engine/render/LineRenderer.h"

namespace pel::test {
namespace {

class Lines : public RenderTest {
 protected:
  LineRenderer* MakeLine(std::vector<Vec3> points, float width, Color color) {
    GameObject* o = rt().CreateObject("Line");
    auto* line = o->AddComponent<LineRenderer>();
    line->SetPositions(std::move(points));
    line->SetWidth(width);
    line->SetColor(color);
    return line;
  }
};

TEST_F(Lines, ASolidStrokeCoversItsWidthAndEndsInRoundCaps) {
  MakeCamera(5);
  MakeLine({{-2, 0, 0}, {2, 0, 0}}, 0.5f, {1, 1, 1, 1});
  Png png = CaptureNextFrame();
  const Rgba white{255, 255, 255, 255}, bg = ToRgba(kBackground);
  for (float x : {-1.9f, -1.0f, 0.0f, 1.3f, 1.9f}) EXPECT_THAT(PixelAtWorld(png, {x, 0}), IsNear(white, 0)) << x;
  EXPECT_THAT(PixelAtWorld(png, {0, 0.2f}), IsNear(white, 0));
  EXPECT_THAT(PixelAtWorld(png, {0, 0.3f}), IsNear(bg, 0));
  // Round caps reach half the width past the end points, but not at the corners of a square.
  EXPECT_THAT(PixelAtWorld(png, {2.2f, 0}), IsNear(white, 0));
  EXPECT_THAT(PixelAtWorld(png, {2.2f, 0.2f}), IsNear(bg, 0));
  EXPECT_THAT(PixelAtWorld(png, {2.3f, 0}), IsNear(bg, 0));
}

TEST_F(Lines, ASampledStrokeHasEvenEdgesWhereItsJoinsOverlap) {
  MakeCamera(5);  // 128 pixels per unit, y = 0 on the boundary between rows 639 and 640
  // Forty samples on a straight line, as a drawing finger gives them; each point is a round
  // join whose disc touches the sides. The sides end half a pixel into rows 627 and 652.
  std::vector<Vec3> pts;
  for (int i = 0; i <= 40; ++i) pts.push_back({-2 + 0.1f * static_cast<float>(i), 0, 0});
  MakeLine(pts, 25.0f / 128, {1, 1, 1, 1});
  Png png = CaptureNextFrame();
  const Rgba bg = ToRgba(kBackground);
  const Rgba half{(255 + bg.r) / 2, (255 + bg.g) / 2, (255 + bg.b) / 2, 255};
  for (int x = 360 - 200; x <= 360 + 200; ++x) {
    ASSERT_THAT(png.At(x, 627), IsNear(half, 2)) << "top edge at x = " << x;
    ASSERT_THAT(png.At(x, 652), IsNear(half, 2)) << "bottom edge at x = " << x;
    ASSERT_THAT(png.At(x, 626), IsNear(bg, 0)) << x;
    ASSERT_THAT(png.At(x, 640), IsNear((Rgba{255, 255, 255, 255}), 0)) << x;
  }
}

TEST_F(Lines, ADottedMaterialLeavesGapsAlongTheLine) {
  MakeCamera(5);
  LineRenderer* line = MakeLine({{-3, 0, 0}, {3, 0, 0}}, 0.2f, {1, 1, 1, 1});
  line->SetSharedMaterial(Material::Load("Materials/Dotted"));  // dashes of 0.5, gaps of 0.5
  Png png = CaptureNextFrame();
  const Rgba white{255, 255, 255, 255}, bg = ToRgba(kBackground);
  for (int k = 0; k < 6; ++k) {
    float start = -3.0f + static_cast<float>(k);
    EXPECT_THAT(PixelAtWorld(png, {start + 0.25f, 0}), IsNear(white, 0)) << "dash " << k;
    EXPECT_THAT(PixelAtWorld(png, {start + 0.75f, 0}), IsNear(bg, 0)) << "gap " << k;
  }
  // The caps sit inside the dash, so the gap keeps its length.
  EXPECT_THAT(PixelAtWorld(png, {-2.48f, 0}), IsNear(bg, 0));
}

TEST_F(Lines, ColoursGoFromStartToEndAndALoopClosesTheOutline) {
  MakeCamera(5);
  LineRenderer* line = MakeLine({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, 0.3f, {1, 1, 1, 1});
  line->startColor = {1, 0, 0, 1};
  line->endColor = {0, 0, 1, 1};
  Png open = CaptureNextFrame("open.png");
  const Rgba bg = ToRgba(kBackground);
  EXPECT_THAT(PixelAtWorld(open, {-2, 0}), IsNear(bg, 0)) << "an open line has no closing side";
  // Halfway along the length (the middle of the second side) the colour is halfway.
  EXPECT_THAT(PixelAtWorld(open, {2, 0}), IsNear(Rgba{128, 0, 128, 255}, 3));
  EXPECT_THAT(PixelAtWorld(open, {-1.8f, -2}), IsNear(Rgba{251, 0, 4, 255}, 3));

  line->loop = true;
  Png closed = CaptureNextFrame("closed.png");
  Rgba side = PixelAtWorld(closed, {-2, 0});
  EXPECT_GT(side.b, 200) << "the closing side carries the end colour";
}

TEST_F(Lines, LocalSpacePointsFollowTheObjectAndBoundsIncludeTheWidth) {
  MakeCamera(5);
  LineRenderer* line = MakeLine({{0, 0, 0}, {1, 0, 0}}, 0.4f, {0, 1, 0, 1});
  line->useWorldSpace = false;
  line->transform().SetPosition({1, 1, 0});
  line->transform().SetLocalRotation(90);
  std::vector<Vec2> w = line->WorldPoints();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_NEAR(w[1].x, 1, 1e-5);
  EXPECT_NEAR(w[1].y, 2, 1e-5);
  auto b = line->bounds();
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->xMin(), 0.8f, 1e-5);
  EXPECT_NEAR(b->yMax(), 2.2f, 1e-5);
  Png png = CaptureNextFrame();
  EXPECT_THAT(PixelAtWorld(png, {1, 1.5f}), IsNear(Rgba{0, 255, 0, 255}, 0));
}

TEST_F(Lines, PositionsGrowShrinkAndOutOfRangeWritesAreIgnored) {
  LineRenderer* line = MakeLine({}, 0.1f, {1, 1, 1, 1});
  EXPECT_FALSE(line->bounds());
  line->SetPositionCount(3);
  line->SetPosition(2, {4, 5, 0});
  EXPECT_EQ(line->GetPosition(2), Vec3(4, 5, 0));
  EXPECT_EQ(line->GetPosition(0), Vec3(0, 0, 0));
  line->SetPosition(3, {1, 1, 1});
  line->SetPosition(-1, {1, 1, 1});
  EXPECT_EQ(line->positionCount(), 3);
  EXPECT_EQ(log_->Count("position index"), 1) << "warned once per renderer";
  line->SetPositionCount(1);
  EXPECT_EQ(line->positionCount(), 1);
  EXPECT_EQ(line->GetPosition(2), Vec3());
}

}  // namespace
}  // namespace pel::test
