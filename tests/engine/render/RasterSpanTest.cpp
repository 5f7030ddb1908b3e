// The rasterizer's span shortcuts (solid runs, one attribute plane per mesh, packed texel
// spans) must give the pictures of the general paths: these cases pin the places where a
// shortcut would show, such as run ends, wrap seams and meshes whose colours are not one plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/render/Surface.h"
#include "engine/render/Texture.h"

namespace pel::test {
namespace {

float Channel(std::uint32_t p, int k) { return static_cast<float>((p >> (8 * k)) & 0xff) / 255.0f; }

// A texture of random premultiplied texels with transparent and opaque patches.
std::shared_ptr<Texture> Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  for (int i = 0; i < w * h; ++i) {
    int a = static_cast<int>(rng() % 4) == 0 ? 0 : static_cast<int>(rng() % 256);
    if (i % 5 == 0) a = 255;
    for (int k = 0; k < 3; ++k) rgba[i * 4 + k] = static_cast<std::uint8_t>(rng() % 256);
    rgba[i * 4 + 3] = static_cast<std::uint8_t>(a);
  }
  return Texture::FromPixels(w, h, rgba.data(), w * 4, false);
}

TEST(TextureSpans, PackedSpansFollowFloatSamplingInEveryModeAcrossSeamsAndSides) {
  struct Case {
    const char* name;
    Texture::WrapMode wrap;
    bool bilinear;
    float u0, v0, du, dv, lod;
  };
  const std::vector<Case> cases = {
      {"clamped, magnified, running off both sides", Texture::WrapMode::Clamp, true, -0.3f, 0.2f, 0.013f, 0.004f, 0},
      {"clamped, minified between two levels", Texture::WrapMode::Clamp, true, 0.05f, 0.9f, 0.021f, -0.011f, 1.4f},
      {"repeated from far left, crossing seams", Texture::WrapMode::Repeat, true, -7.31f, 3.17f, 0.029f, 0.017f, 0},
      {"repeated backwards, more than a period a step", Texture::WrapMode::Repeat, true, 2.5f, -1.2f, -1.37f, 0.53f, 0},
      {"repeated and minified", Texture::WrapMode::Repeat, true, 0.7f, 0.1f, 0.071f, 0.033f, 0.8f},
      {"nearest, clamped", Texture::WrapMode::Clamp, false, -0.11f, 0.37f, 0.0173f, 0.0031f, 0},
      {"nearest, repeated", Texture::WrapMode::Repeat, false, -3.07f, 0.41f, 0.0377f, -0.0213f, 0},
  };
  for (const Case& c : cases) {
    auto tex = Noise(12, 7, 7);
    tex->bilinear = c.bilinear;
    constexpr int kCount = 160;
    std::vector<float> expected(kCount * 4);
    std::vector<std::uint32_t> packed(kCount);
    tex->SampleSpan(c.u0, c.v0, c.du, c.dv, kCount, c.lod, c.wrap, expected.data());
    tex->SampleSpanPacked(c.u0, c.v0, c.du, c.dv, kCount, c.lod, c.wrap, packed.data());
    int off = 0;
    for (int i = 0; i < kCount; ++i) {
      const std::uint32_t p = packed[i];
      EXPECT_LE(Channel(p, 0), Channel(p, 3) + 1e-6f) << c.name << ": colour above alpha at " << i;
      for (int k = 0; k < 4; ++k)
        if (std::fabs(Channel(p, k) - expected[i * 4 + k]) > 2.5f / 255.0f) ++off;
    }
    // Nearest sampling may pick the other texel where a centre lies on a texel border.
    EXPECT_LE(off, c.bilinear ? 0 : 2) << c.name;
    // A span begun part way (a view's columns of a row) has the whole span's texels there.
    for (int first : {1, 37, 159}) {
      std::vector<std::uint32_t> part(kCount, 0xdeadbeefu);
      tex->SampleSpanPacked(c.u0, c.v0, c.du, c.dv, kCount, c.lod, c.wrap, part.data(), first);
      EXPECT_EQ(part[first - 1], 0xdeadbeefu) << c.name << ": wrote before " << first;
      for (int i = first; i < kCount; ++i) ASSERT_EQ(part[i], packed[i]) << c.name << ": from " << first << " at " << i;
    }
  }
}

TEST(TextureSpans, TexelsThatAgreeComeBackExactly) {
  const std::uint8_t texel[4] = {200, 100, 50, 255};
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < 9 * 5; ++i) rgba.insert(rgba.end(), texel, texel + 4);
  auto tex = Texture::FromPixels(9, 5, rgba.data(), 9 * 4, false);
  std::vector<std::uint32_t> packed(50);
  tex->SampleSpanPacked(-2.1f, 0.3f, 0.11f, 0.07f, 50, 1.3f, Texture::WrapMode::Repeat, packed.data());
  for (std::uint32_t p : packed) EXPECT_EQ(p, tex->pixels()[0]);
}

// A vertical gradient quad with soft sides: each row is one colour inside, the side pixels
// are partly covered, and nothing beyond them is touched.
TEST(Rasterizer, AGradientQuadFillsEachRowWithOneColourUpToItsSoftSides) {
  Surface s(120, 60);
  s.Clear({0, 0, 0, 0});
  const Vec2 quad[4] = {{10.5f, 5}, {100.25f, 5}, {100.25f, 55}, {10.5f, 55}};
  const int tris[6] = {0, 1, 2, 0, 2, 3};
  const Color top{0.2f, 0.4f, 0.9f, 1}, bottom{0.9f, 0.8f, 0.1f, 1};
  const Color colors[4] = {top, top, bottom, bottom};
  s.FillTriangles(quad, tris, Paint::Solid({1, 1, 1, 1}), colors);
  for (int y = 5; y < 55; ++y) {
    const float t = (static_cast<float>(y) + 0.5f - 5) / 50;
    const Color want = Color::Lerp(top, bottom, t);
    for (int x : {11, 12, 40, 98, 99}) {
      const Color got = s.GetPixel(x, y);
      ASSERT_NEAR(got.r, want.r, 1.5f / 255) << x << ", " << y;
      ASSERT_NEAR(got.g, want.g, 1.5f / 255) << x << ", " << y;
      ASSERT_NEAR(got.b, want.b, 1.5f / 255) << x << ", " << y;
      ASSERT_EQ(got.a, 1.0f) << x << ", " << y;
    }
    EXPECT_NEAR(static_cast<float>(s.PixelAt(10, y) >> 24) / 255, 0.5f, 1.0f / 255) << y;
    EXPECT_NEAR(static_cast<float>(s.PixelAt(100, y) >> 24) / 255, 0.25f, 1.0f / 255) << y;
    EXPECT_EQ(s.PixelAt(9, y), 0u) << y;
    EXPECT_EQ(s.PixelAt(101, y), 0u) << y;
  }
  EXPECT_EQ(s.PixelAt(50, 4), 0u);
  EXPECT_EQ(s.PixelAt(50, 55), 0u);
}

// Four different corner colours are not one plane: each triangle keeps its own, so every
// corner shows its colour.
TEST(Rasterizer, AQuadWithFourCornerColoursKeepsEachTrianglesColours) {
  Surface s(100, 100);
  s.Clear({0, 0, 0, 1});
  const Vec2 quad[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  const int tris[6] = {0, 1, 2, 0, 2, 3};
  const Color colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  s.FillTriangles(quad, tris, Paint::Solid({1, 1, 1, 1}), colors);
  const struct { int x, y, corner; } probes[] = {{1, 1, 0}, {98, 1, 1}, {98, 98, 2}, {1, 98, 3}};
  for (const auto& p : probes) {
    const Color got = s.GetPixel(p.x, p.y);
    const Color want = colors[p.corner];
    EXPECT_NEAR(got.r, want.r, 0.05f) << "corner " << p.corner;
    EXPECT_NEAR(got.g, want.g, 0.05f) << "corner " << p.corner;
    EXPECT_NEAR(got.b, want.b, 0.05f) << "corner " << p.corner;
  }
}

// Wide solid spans with holes and shapes side by side: the runs of full coverage end exactly
// where the next edge begins.
TEST(Rasterizer, SolidRunsStopAtHolesAndNeighbours) {
  Surface s(200, 40);
  s.Clear({0, 0, 0, 1});
  const std::vector<std::vector<Vec2>> ring = {{{3, 5}, {197, 5}, {197, 35}, {3, 35}},
                                               {{50.5f, 10}, {50.5f, 30}, {149.5f, 30}, {149.5f, 10}}};
  s.FillContours(ring, Paint::Solid({1, 1, 1, 1}));
  for (int x = 0; x < 200; ++x) {
    const std::uint32_t p = s.PixelAt(x, 20);
    const bool inside = (x >= 3 && x < 50) || (x >= 150 && x < 197);
    const bool half = x == 50 || x == 149;
    if (half) {
      EXPECT_NEAR(static_cast<float>(p & 0xff) / 255, 0.5f, 1.0f / 255) << x;
    } else {
      EXPECT_EQ(p, inside ? 0xffffffffu : 0xff000000u) << x;
    }
  }
}

// Rounded rectangles fill their inside as runs: the area stays the shape's, the corners beyond
// the arcs stay clear, and translucent or feathered fills keep their softness.
TEST(Rasterizer, RoundedRectanglesKeepTheirAreaCornersAndSoftness) {
  struct Case {
    const char* name;
    float radius, feather, alpha;
  };
  const Case cases[] = {{"opaque", 10, 0, 1},
                        {"translucent", 10, 0, 0.5f},
                        {"square corners, feathered", 0, 6, 1},
                        {"round and feathered", 12, 4, 1},
                        {"radius above half the height", 40, 0, 1}};
  const RectF rect{10.3f, 8.6f, 80.4f, 50.2f};
  for (const Case& c : cases) {
    Surface s(100, 70);
    s.Clear({0, 0, 0, 0});
    s.FillRoundedRect(rect, c.radius, Paint::Solid({1, 1, 1, c.alpha}), c.feather);
    const float r = std::min(c.radius, rect.height / 2);
    const double area = (rect.width * rect.height - (4 - kPi) * r * r) * c.alpha;
    double sum = 0;
    for (int i = 0; i < s.width() * s.height(); ++i) sum += static_cast<double>(s.data()[i] >> 24) / 255.0;
    EXPECT_NEAR(sum, area, area * 0.004 + 2) << c.name;
    const Vec2 mid = rect.center();
    EXPECT_NEAR(s.GetPixel(static_cast<int>(mid.x), static_cast<int>(mid.y)).a, c.alpha, 1.0f / 255) << c.name;
    if (c.radius > 0 && c.feather == 0) {
      EXPECT_EQ(s.PixelAt(11, 9), 0u) << c.name << ": the corner beyond the arc";
    }
    if (c.feather > 0) {
      const float edge = s.GetPixel(static_cast<int>(mid.x), 9).a;
      EXPECT_GT(edge, 0.02f) << c.name;
      EXPECT_LT(edge, 0.9f) << c.name << ": a feathered edge stays soft";
    }
  }
}

}  // namespace
}  // namespace pel::test
