/*
 * Tests the software rasteriser directly on surfaces, without a scene or camera. Painted areas are
 * compared with areas from geometry, a triangle mesh is compared pixel by pixel with its outline,
 * and clipping, bad input and PNG output are checked at the edges of what a surface accepts. The
 * pixel checks rely on clearing the surface to a known colour first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "RenderTest.h"
#include "engine/render/Surface.h"
#include "engine/render/Texture.h"

namespace pel::test {
namespace {

// Sum of alpha over the surface, in pixels: the painted area.
double CoveredArea(const Surface& s) {
  double sum = 0;
  // Alpha sits in the top byte of a pixel, so a half-covered one adds about 0.5. The sum equals
  // the area only for opaque paint on a surface cleared to transparent.
  for (int i = 0; i < s.width() * s.height(); ++i) sum += static_cast<double>(s.data()[i] >> 24) / 255.0;
  return sum;
}

// Alternates between the two radii at even angles, starting with r0 on the positive x axis. Seven
// points give 14 vertices, about 25.7 degrees apart.
std::vector<Vec2> Star(Vec2 c, float r0, float r1, int points) {
  std::vector<Vec2> out;
  for (int i = 0; i < points * 2; ++i) {
    float a = kPi * static_cast<float>(i) / static_cast<float>(points);
    float r = i % 2 ? r1 : r0;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return out;
}

TEST(Rasterizer, FilledAreasMatchTheShapesAreas) {
  struct Case {
    const char* name;
    std::function<void(Surface&)> draw;
    double area;
  };
  const float r = 20.3f;
  std::vector<Case> cases = {
      {"rect off the grid",
       [](Surface& s) {
         // Position and size, with an area of 30.5 * 20.25 = 617.6. The fractional edges make
         // partly covered pixels count towards the sum.
         s.FillRect({10.25f, 7.5f, 30.5f, 20.25f}, Paint::Solid({1, 1, 1, 1}));
       },
       30.5 * 20.25},
      {"disc",
       [&](Surface& s) {
         s.FillDisc({50, 50}, r, Paint::Solid({1, 1, 1, 1}));
       },
       kPi * r * r},
      {"triangle",
       [](Surface& s) {
         // The expected area is half the cross product of two sides: (74.7 * 65.4 - 25.2 * 4.6) /
         // 2 = 2384.7.
         Vec2 t[3] = {{5.5f, 5.5f}, {80.2f, 10.1f}, {30.7f, 70.9f}};
         s.FillPolygon(t, Paint::Solid({1, 1, 1, 1}));
       },
       0.5 * std::fabs((80.2 - 5.5) * (70.9 - 5.5) - (30.7 - 5.5) * (10.1 - 5.5))},
      {"square with a hole",
       [](Surface& s) {
         // The inner square runs in the opposite direction to the outer one and is left unpainted:
         // 6400 - 1600 = 4800.
         std::vector<std::vector<Vec2>> c = {{{10, 10}, {90, 10}, {90, 90}, {10, 90}},
                                             {{30, 30}, {30, 70}, {70, 70}, {70, 30}}};
         s.FillContours(c, Paint::Solid({1, 1, 1, 1}));
       },
       80.0 * 80 - 40 * 40},
  };
  for (const Case& c : cases) {
    Surface s(100, 100);
    s.Clear({0, 0, 0, 0});
    c.draw(s);
    // Allows 0.3 percent plus one pixel, which is 15.4 for the area of 4800.
    EXPECT_NEAR(CoveredArea(s), c.area, c.area * 0.003 + 1) << c.name;
  }
}

TEST(Rasterizer, AMeshFanFillsExactlyLikeItsOutline) {
  // A concave star as one polygon, and as a fan of triangles from its centre.
  std::vector<Vec2> outline = Star({50.3f, 48.7f}, 40, 16, 7);
  std::vector<Vec2> verts{{50.3f, 48.7f}};
  verts.insert(verts.end(), outline.begin(), outline.end());
  std::vector<int> tris;
  const int n = static_cast<int>(outline.size());
  // Vertex 0 is the centre and the outline starts at 1. The modulo closes the fan: with 14 outline
  // points the last triangle is 0, 14, 1.
  for (int i = 0; i < n; ++i) tris.insert(tris.end(), {0, 1 + i, 1 + (i + 1) % n});
  // Every other triangle wound the other way: winding must not matter.
  for (std::size_t t = 0; t < tris.size(); t += 6) std::swap(tris[t + 1], tris[t + 2]);

  Surface a(100, 100), b(100, 100);
  // Opaque black shows up faults along shared edges, where a gap or a double blend would change
  // the colour.
  a.Clear({0, 0, 0, 1});
  b.Clear({0, 0, 0, 1});
  a.FillPolygon(outline, Paint::Solid({1, 0.5f, 0.25f, 1}));
  b.FillTriangles(verts, tris, Paint::Solid({1, 0.5f, 0.25f, 1}));
  int differing = 0;
  for (int i = 0; i < 100 * 100; ++i) {
    auto pa = a.data()[i], pb = b.data()[i];
    // Compares the four bytes of a pixel separately and accepts a difference of one step in each.
    for (int k = 0; k < 32; k += 8)
      if (std::abs(static_cast<int>((pa >> k) & 0xff) - static_cast<int>((pb >> k) & 0xff)) > 1) ++differing;
  }
  EXPECT_EQ(differing, 0);
  // Inside a point of the star, the dent between points, and outside.
  EXPECT_THAT(ToRgba(b.GetPixel(50 + 35, 48)), IsNear((Rgba{255, 128, 64, 255}), 1));
  // Straight along y from the centre the outline is only about 22 pixels away, so a pixel some 30
  // away keeps the background.
  EXPECT_THAT(ToRgba(b.GetPixel(50, 48 + 30)), IsNear((Rgba{0, 0, 0, 255}), 0));
}

TEST(Rasterizer, StrokesAndImagesStayInsideTheClipAndTheSurface) {
  Surface s(64, 64);
  s.Clear({0, 0, 0, 0});
  // Position and size again: columns and rows 16 to 47 may be painted, and the loop below visits
  // everything else.
  s.SetClipRect({16, 16, 32, 32});
  std::vector<Vec2> zigzag{{-50, -50}, {120, 40}, {-30, 90}, {200, 200}};
  StrokeStyle style;
  style.startWidth = style.endWidth = 12;
  s.StrokePolyline(zigzag, style);
  auto tex = std::make_shared<Texture>(4, 4);
  std::fill(tex->mutablePixels(), tex->mutablePixels() + 16, 0xff0000ffu);
  tex->MarkDirty();
  // Stretched over -100 to 300 both ways, the red image covers the whole clip and hides the
  // stroke, hence the red at (30, 30).
  s.DrawImage(*tex, {0, 0, 4, 4}, RectF{-100, -100, 400, 400});
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (x < 16 || x >= 48 || y < 16 || y >= 48) {
        // Stops at the first stray pixel instead of reporting up to 3072 of them.
        ASSERT_EQ(s.PixelAt(x, y), 0u) << x << ", " << y;
      }
  EXPECT_EQ(s.GetPixel(30, 30), Color(1, 0, 0, 1));
  // Out-of-range reads are transparent, and a non-finite outline draws nothing.
  EXPECT_EQ(s.PixelAt(-1, 5), 0u);
  // Without the reset the clip alone would keep (0, 0) empty and the outline's rejection would go
  // unproved.
  s.ResetClipRect();
  Vec2 bad[3] = {{0, 0}, {NAN, 5}, {INFINITY, 9}};
  s.FillPolygon(bad, Paint::Solid({0, 1, 0, 1}));
  EXPECT_EQ(s.GetPixel(0, 0), Color(0, 0, 0, 0));
}

TEST(Rasterizer, APngKeepsStraightColoursOfTranslucentPixels) {
  Surface s(8, 8);
  s.Clear({0, 0, 0, 0});
  s.FillRect({0, 0, 4, 8}, Paint::Solid({1, 0.5f, 0, 0.5f}));
  std::string dir = MakeTempDir("pelmora-surface-");
  ASSERT_TRUE(s.WritePNG(dir + "/half.png"));
  Png png = ReadPng(dir + "/half.png");
  ASSERT_TRUE(png.ok());
  // Straight colour keeps 255, 128, 0 beside alpha 128; premultiplied values would read about 128,
  // 64, 0.
  EXPECT_THAT(png.At(1, 1), IsNear((Rgba{255, 128, 0, 128}), 1));
  EXPECT_THAT(png.At(6, 1), IsNear((Rgba{0, 0, 0, 0}), 0));
  std::filesystem::remove_all(dir);
  // A default surface has no pixels; the log check shows that this is why writing fails.
  Surface empty;
  ScopedLogCapture log;
  EXPECT_FALSE(empty.WritePNG(dir + "/none.png"));
  EXPECT_TRUE(log->Contains("the surface is empty"));
}

}  // namespace
}  // namespace pel::test
