#pragma once
// Pictures that use every primitive and paint of the rasterizer, for the tests that compare
// pictures drawn in different ways (bands, tiles, threads, replays, stored references).
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Surface.h"
#include "engine/render/Texture.h"

namespace pel::test {

// A checker texture with soft colours, for the textured primitives.
inline std::shared_ptr<Texture> Checker() {
  std::vector<std::uint8_t> rgba(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint8_t* p = &rgba[(y * 16 + x) * 4];
      const bool on = ((x / 4) + (y / 4)) % 2;
      p[0] = on ? 230 : 40, p[1] = static_cast<std::uint8_t>(x * 15), p[2] = static_cast<std::uint8_t>(y * 15);
      p[3] = on ? 255 : 160;
    }
  return Texture::FromPixels(16, 16, rgba.data(), 16 * 4, false);
}

// Every kind of primitive, many of them crossing any band border, some clipped.
inline void DrawEverything(Surface& s, const Texture& tex) {
  s.Clear({0.2f, 0.3f, 0.5f, 1});
  std::vector<Vec2> star;
  for (int i = 0; i < 14; ++i) {
    const float a = kPi * static_cast<float>(i) / 7, r = i % 2 ? 12.3f : 33.7f;
    star.push_back({48.3f + r * std::cos(a), 40.1f + r * std::sin(a)});
  }
  s.FillPolygon(star, Paint::Gradient({10, 5}, {1, 0.2f, 0.1f, 1}, {80, 70}, {0.1f, 1, 0.3f, 0.7f}));
  s.FillContours({{{5.5f, 5.5f}, {60.2f, 8.1f}, {55.3f, 70.7f}, {7.1f, 66.6f}},
                  {{20, 20}, {22, 50}, {45, 48}, {40, 18}}},
                 Paint::Solid({0.9f, 0.8f, 0.1f, 0.6f}));
  // A fan with a colour per vertex (one plane per triangle), and a textured strip with uvs.
  std::vector<Vec2> fan = {{70, 40}};
  std::vector<Color> fanColors = {{1, 1, 1, 1}};
  std::vector<int> fanIdx;
  for (int i = 0; i <= 9; ++i) {
    const float a = 0.7f * static_cast<float>(i);
    fan.push_back({70 + 25.5f * std::cos(a), 40 + 31.25f * std::sin(a)});
    fanColors.push_back({0.1f * static_cast<float>(i), 1 - 0.1f * static_cast<float>(i), 0.5f, 0.9f});
    if (i) fanIdx.insert(fanIdx.end(), {0, i, i + 1});
  }
  s.FillTriangles(fan, fanIdx, Paint::Solid({1, 1, 1, 1}), fanColors);
  std::vector<Vec2> strip = {{3, 60}, {40, 52}, {8, 81}, {44, 78}};
  std::vector<Vec2> uvs = {{0, 0}, {1.7f, 0}, {0, 1.3f}, {1.9f, 1.6f}};
  s.FillTriangles(strip, std::vector<int>{0, 1, 2, 1, 3, 2},
                  Paint::Textured(tex, Affine2::Identity(), {1, 0.9f, 0.8f, 0.9f}, Texture::WrapMode::Repeat), {}, uvs);
  s.SetClipRect({10, 12, 70, 50});
  s.FillRoundedRect({30.3f, 2.2f, 40.6f, 33.3f}, 9.5f, Paint::Solid({0.3f, 0.1f, 0.8f, 0.8f}), 6);
  s.ResetClipRect();
  s.StrokeRoundedRect({12.5f, 30.5f, 50.2f, 40.1f}, 7, 3.5f, Paint::Solid({1, 1, 1, 0.9f}));
  s.FillDisc({77.7f, 66.6f}, 14.2f, Paint::Solid({0, 0, 0, 0.5f}), 5);
  StrokeStyle dashed;
  dashed.startWidth = 2, dashed.endWidth = 9;
  dashed.startColor = {1, 0, 0, 1}, dashed.endColor = {0, 0, 1, 0.6f};
  dashed.dashLength = 9, dashed.gapLength = 4;
  s.StrokePolyline(std::vector<Vec2>{{4, 10}, {30, 75}, {60, 12}, {92, 70}}, dashed);
  StrokeStyle loop;
  loop.startWidth = loop.endWidth = 4.5f, loop.closed = true, loop.roundJoins = false;
  s.StrokePolyline(std::vector<Vec2>{{20, 15}, {85, 25}, {60, 78}}, loop);
  s.DrawImage(tex, {2, 2, 12, 12}, Affine2{2.1f, 0.9f, -0.8f, 2.3f, 40, 20}, {1, 1, 1, 0.8f});
  std::vector<std::uint8_t> mask(23 * 17);
  for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<std::uint8_t>((i * 37) % 256);
  s.DrawAlphaMask(mask.data(), 23, 17, 23, 60, 30, {0.1f, 0.9f, 0.9f, 1});
  Surface small(11, 9);
  small.Clear({1, 0.5f, 0, 0.5f});
  s.Composite(small, 80, 5, 0.7f);
}

// Gradients, vertex colours and textures on every primitive that takes a paint: a sky-like
// gradient mesh, a gradient under vertex colours, gradient discs, rounded rectangles and
// outlines, a textured polygon, and a textured mesh with colours, over a gradient background.
inline void DrawPaints(Surface& s, const Texture& tex) {
  const float w = static_cast<float>(s.width()), h = static_cast<float>(s.height());
  s.Clear({0.05f, 0.05f, 0.1f, 1});
  const std::vector<Vec2> sky = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  s.FillTriangles(sky, std::vector<int>{0, 1, 2, 0, 2, 3},
                  Paint::Gradient({0, 0}, {0.55f, 0.8f, 0.97f, 1}, {0, h}, {0.98f, 0.9f, 0.7f, 1}));
  // A slanted gradient on a quad with a colour per vertex that is not one plane.
  const std::vector<Vec2> quad = {{8.3f, 9.1f}, {60.7f, 4.4f}, {70.2f, 50.5f}, {3.3f, 44.4f}};
  const std::vector<Color> quadColors = {{1, 1, 1, 1},
                                         {1, 0.2f, 0.2f, 0.8f},
                                         {0.2f, 1, 0.4f, 1},
                                         {0.3f, 0.3f, 1, 0.5f}};
  s.FillTriangles(quad, std::vector<int>{0, 1, 2, 0, 2, 3},
                  Paint::Gradient({5, 5}, {1, 1, 0, 1}, {65, 45}, {0, 1, 1, 0.6f}), quadColors);
  // The same translucent gradient as a polygon, a disc, a soft disc and rounded rectangles.
  const Paint warm = Paint::Gradient({20, 50}, {1, 0.5f, 0, 0.9f}, {90, 80}, {0.6f, 0, 0.9f, 0.5f});
  s.FillPolygon(std::vector<Vec2>{{45.5f, 50.2f}, {95.1f, 58.8f}, {60.3f, 81.9f}}, warm);
  s.FillDisc({25.2f, 62.7f}, 15.3f, warm);
  s.FillDisc({80.1f, 20.6f}, 13.9f, Paint::Gradient({70, 8}, {1, 1, 1, 1}, {88, 33}, {0.2f, 0.4f, 1, 1}), 4.5f);
  s.FillRoundedRect({40.4f, 25.3f, 35.8f, 22.1f}, 6.5f, warm);
  s.FillRoundedRect({5.5f, 20.5f, 30.2f, 18.3f}, 4, Paint::Gradient({5, 0}, {0, 0, 0, 0.7f}, {36, 0}, {0, 0, 0, 0}), 3);
  s.StrokeRoundedRect({2.5f, 2.5f, w - 5, h - 5}, 8, 2.5f, warm);
  // A texture mapped from pixels onto a polygon, and a mesh with uvs and vertex colours.
  s.FillPolygon(std::vector<Vec2>{{60, 60}, {93, 66}, {86, 80}, {58, 77}},
                Paint::Textured(tex, Affine2{0.031f, 0.008f, -0.006f, 0.047f, -1.7f, -2.4f}, {1, 1, 1, 0.85f},
                                Texture::WrapMode::Repeat));
  const std::vector<Vec2> strip = {{10, 70}, {30, 66}, {12, 82}, {33, 81}};
  const std::vector<Vec2> uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const std::vector<Color> stripColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0.5f}};
  s.FillTriangles(strip, std::vector<int>{0, 1, 2, 1, 3, 2}, Paint::Textured(tex, Affine2::Identity()), stripColors,
                  uvs);
}

}  // namespace pel::test
