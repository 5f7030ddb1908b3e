/*
 * Builds small scenes and turns world points into pixel colours a test can compare. MakeCamera and
 * the quads set up the scene, CaptureNextFrame renders one frame to a file and decodes it,
 * PixelAtWorld finds the pixel under a world point, and IsNear compares it with an expected
 * colour. The mapping uses the main camera as it stands at the time of the call, so a camera must
 * exist, and it must not move between the capture and the reading.
 */
#pragma once
// Shared set-up for the render tests: a camera, coloured quads, and reading back written PNGs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "support/EngineTest.h"

namespace pel::test {

// Straight RGBA, 0..255 per channel.
struct Rgba {
  // Plain ints, so that IsNear can subtract channels without wrapping and At can return -1 for a
  // pixel that doesn't exist.
  int r = 0, g = 0, b = 0, a = 0;
};

struct Png {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  bool ok() const { return width > 0; }
  Rgba At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
      ADD_FAILURE() << "pixel (" << x << ", " << y << ") is outside the " << width << "x" << height << " picture";
      return {-1, -1, -1, -1};
    }
    // Four bytes per pixel, row after row: in a picture 90 wide, pixel (5, 2) starts at byte (2 *
    // 90 + 5) * 4 = 740.
    const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

inline Png ReadPng(const std::string& file) {
  Png png;
  int n = 0;
  // The final 4 makes the decoder deliver RGBA whatever the file holds, which the stride in At
  // relies on. A failed load returns a fresh Png, whose zero width makes ok() false.
  unsigned char* data = stbi_load(file.c_str(), &png.width, &png.height, &n, 4);
  if (!data) return {};
  png.pixels.assign(data, data + static_cast<std::size_t>(png.width) * png.height * 4);
  stbi_image_free(data);
  return png;
}

inline Rgba ToRgba(Color c) {
  // Rounds to the nearest step, halves upwards: 0.5 gives 127.5 and so 128. kBackground becomes
  // 51, 77, 102, 255.
  auto q = [](float v) { return static_cast<int>(std::lround(Clamp01(v) * 255)); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

// The tolerance applies to every channel separately and is inclusive; 0 asks for an exact match.
MATCHER_P2(IsNear, expected, tolerance, "") {
  return std::abs(arg.r - expected.r) <= tolerance && std::abs(arg.g - expected.g) <= tolerance &&
         std::abs(arg.b - expected.b) <= tolerance && std::abs(arg.a - expected.a) <= tolerance;
}

inline void PrintTo(const Rgba& c, std::ostream* os) {
  *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

class RenderTest : public EngineTest {
 protected:
  static constexpr Color kBackground{0.2f, 0.3f, 0.4f, 1};

  std::string ResourceArea() override { return "render"; }

  // An orthographic camera tagged as the main one.
  Camera* MakeCamera(float size = 5, Vec2 at = {0, 0}) {
    GameObject* o = rt().CreateObject("Main Camera");
    o->SetTag("MainCamera");
    o->transform().SetPosition({at.x, at.y, -10});
    auto* cam = o->AddComponent<Camera>();
    cam->orthographicSize = size;
    cam->backgroundColor = kBackground;
    return cam;
  }

  // An axis-aligned quad of the given half size around center, coloured by a material of its own.
  MeshRenderer* MakeQuad(const std::string& name, Vec2 center, Vec2 half, Color color, int order = 0, float z = 0) {
    GameObject* o = rt().CreateObject(name);
    o->transform().SetPosition({center.x, center.y, z});
    auto mesh = std::make_shared<Mesh>();
    // Corners run from the lower left through the lower right, so tests that set uv or colors must
    // list them in this order.
    mesh->vertices = {{-half.x, -half.y, 0}, {half.x, -half.y, 0}, {half.x, half.y, 0}, {-half.x, half.y, 0}};
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    o->AddComponent<MeshFilter>()->SetMesh(mesh);
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::make_shared<Material>(color));
    r->sortingOrder = order;
    return r;
  }

  // Renders the next frame to a PNG in the data folder and reads it back.
  Png CaptureNextFrame(const std::string& name = "frame.png") {
    std::string file = dataDir_ + "/" + name;
    bool called = false, written = false;
    // The callback writes to locals by reference, so it has to run before this method returns; the
    // first check below confirms that it did.
    RenderSystem::Get().RequestCapture(file, [&](bool ok) {
      called = true;
      written = ok;
    });
    Frames(1);
    EXPECT_TRUE(called) << "the capture was not taken in the frame";
    EXPECT_TRUE(written) << "the capture could not be written";
    return ReadPng(file);
  }

  // The screen pixel under a world point.
  static void PixelOf(Vec2 world, int& x, int& y) {
    Vec2 s = Camera::main()->WorldToScreenPoint(world);
    // Rounds down instead of towards zero: -0.3 becomes -1, which At reports as outside, not pixel
    // 0.
    x = static_cast<int>(std::floor(s.x));
    y = static_cast<int>(std::floor(s.y));
  }
  static Rgba PixelAtWorld(const Png& png, Vec2 world) {
    int x = 0, y = 0;
    PixelOf(world, x, y);
    return png.At(x, y);
  }
};

}  // namespace pel::test
