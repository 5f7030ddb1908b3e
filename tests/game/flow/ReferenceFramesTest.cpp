// The rasterizer's pictures stay what they were when these reference frames were stored: the
// self-playing demo of World 1 at 360x640 (the menu, the gradient sky, the levels' props, text
// and buttons, a drawn shape falling into its box, the banner), with chosen frames compared against
// PNGs kept in tests/resources/render/Reference. No channel of any pixel may be more than one
// step (1/255) off: faster span code may round a colour differently, never draw another one.
//
// PEL_WRITE_REFERENCE_FRAMES=1 writes the frames there instead (for a deliberate change of the
// pictures; look at them before committing) and skips the comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/render/HeadlessWindowBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "game/flow/Autoplay.h"
#include "game/flow/Globals.h"
#include "game/flow/LaunchRequest.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

std::string ReferenceDir() { return std::string(PEL_TEST_RESOURCE_DIR) + "/render/Reference"; }

// The frames compared: the menu, the first level (a shape falling into the box, at rest), the
// second level with the banner.
const int kFrames[] = {40, 150, 260, 290, 420, 700};

class ReferenceFrames : public EngineTest {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.screenWidth = 360;
    o.screenHeight = 640;
    return o;
  }
  void Started() override { LaunchRequest::Set({0, true}); }
};

// Pixels more than one step off in any channel, and the largest step, between a picture and
// a stored PNG (both premultiplied; the frames are opaque, so the PNG holds them exactly).
struct Difference {
  int pixels = 0, largest = 0, firstX = -1, firstY = -1;
};
Difference Compare(const Surface& s, const Texture& ref) {
  Difference d;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const std::uint32_t a = s.PixelAt(x, y), b = ref.pixels()[static_cast<std::size_t>(y) * ref.width() + x];
      int worst = 0;
      for (int k = 0; k < 32; k += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> k) & 0xff) - static_cast<int>((b >> k) & 0xff)));
      d.largest = std::max(d.largest, worst);
      if (worst > 1 && d.pixels++ == 0) d.firstX = x, d.firstY = y;
    }
  return d;
}

TEST_F(ReferenceFrames, TheDemoLooksAsItDidWithinOneStepPerChannel) {
  const bool write = std::getenv("PEL_WRITE_REFERENCE_FRAMES") != nullptr;
  RenderSystem& rs = RenderSystem::Get();
  // Damage tracking off: every compared frame is a full redraw.
  rs.SetDamageTracking(false);
  rs.SetRasterThreads(1);
  auto backend = std::make_shared<HeadlessWindowBackend>(true);
  backend->Open(360, 640, "reference");
  rs.SetBackend(backend);
  ASSERT_TRUE(rt().LoadSceneNow(0));
  ASSERT_NE(Globals::Instance(), nullptr);
  int done = 0;
  for (int f : kFrames) {
    Frames(f - done);
    done = f;
    const Surface& frame = rs.frame();
    ASSERT_EQ(frame.width(), 360);
    const std::string file = ReferenceDir() + "/demo-" + std::to_string(f) + ".png";
    if (write) {
      std::filesystem::create_directories(ReferenceDir());
      ASSERT_TRUE(frame.WritePNG(file));
      continue;
    }
    std::string error;
    auto ref = Texture::LoadFile(file, &error);
    ASSERT_TRUE(ref) << error;
    ASSERT_EQ(ref->width(), frame.width());
    ASSERT_EQ(ref->height(), frame.height());
    const Difference d = Compare(frame, *ref);
    EXPECT_EQ(d.pixels, 0) << "frame " << f << ": " << d.pixels << " pixels off by more than one, the first at ("
                           << d.firstX << ", " << d.firstY << "), the largest by " << d.largest;
  }
  rs.SetBackend(nullptr);
  if (write) GTEST_SKIP() << "reference frames written to " << ReferenceDir();
}

}  // namespace
}  // namespace pel::test
