// Every primitive and paint draws what it drew when the reference pictures in
// tests/resources/render/Reference were stored, within one step (1/255) per channel: span code
// made faster may round differently, never draw something else. The span loops' scalar,
// vector and wide builds draw the same pictures, bit for bit.
//
// PEL_WRITE_REFERENCE_FRAMES=1 writes the pictures there instead and skips the comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "RasterScenes.h"
#include "engine/render/SpanPath.h"
#include "engine/render/Surface.h"
#include "engine/render/Texture.h"

namespace pel::test {
namespace {

TEST(ReferencePictures, EveryPrimitiveAndPaintDrawsAsStoredWithinOneStep) {
  struct Case {
    const char* name;
    int width, height;
    void (*draw)(Surface&, const Texture&);
  };
  const Case cases[] = {
      {"primitives", 97, 83, DrawEverything},
      {"paints", 97, 83, DrawPaints},
      // The paints stretched over a wider surface: long gradient spans and background rows.
      {"paints-wide", 301, 83, DrawPaints},
  };
  const std::string dir = std::string(PEL_TEST_RESOURCE_DIR) + "/render/Reference";
  const bool write = std::getenv("PEL_WRITE_REFERENCE_FRAMES") != nullptr;
  auto tex = Checker();
  for (const Case& c : cases) {
    Surface s(c.width, c.height);
    c.draw(s, *tex);
    const std::string file = dir + "/" + c.name + ".png";
    if (write) {
      std::filesystem::create_directories(dir);
      ASSERT_TRUE(s.WritePNG(file));
      continue;
    }
    std::string error;
    auto ref = Texture::LoadFile(file, &error);
    ASSERT_TRUE(ref) << error;
    ASSERT_EQ(ref->width(), s.width());
    ASSERT_EQ(ref->height(), s.height());
    int off = 0, largest = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) {
        const std::uint32_t a = s.PixelAt(x, y), b = ref->pixels()[static_cast<std::size_t>(y) * ref->width() + x];
        int worst = 0;
        for (int k = 0; k < 32; k += 8)
          worst = std::max(worst, std::abs(static_cast<int>((a >> k) & 0xff) - static_cast<int>((b >> k) & 0xff)));
        largest = std::max(largest, worst);
        if (worst > 1 && off++ == 0) firstX = x, firstY = y;
      }
    EXPECT_EQ(off, 0) << c.name << ": " << off << " pixels off by more than one, the first at (" << firstX << ", "
                      << firstY << "), the largest by " << largest;
  }
  if (write) GTEST_SKIP() << "reference pictures written to " << dir;
}

TEST(ReferencePictures, ScalarVectorAndWideSpanLoopsDrawTheSameBits) {
  auto tex = Checker();
  const detail::SpanPath before = detail::spanPath();
  auto draw = [&](detail::SpanPath path, void (*scene)(Surface&, const Texture&), int width) {
    detail::SetSpanPath(path);
    Surface s(width, 83);
    scene(s, *tex);
    return s;
  };
  for (auto scene : {DrawEverything, DrawPaints}) {
    for (int width : {97, 301}) {
      const Surface scalar = draw(detail::SpanPath::Scalar, scene, width);
      for (detail::SpanPath path : {detail::SpanPath::Vector, detail::SpanPath::Wide}) {
        if (!detail::SpanPathAvailable(path)) continue;
        const Surface other = draw(path, scene, width);
        int differing = 0;
        for (int y = 0; y < scalar.height(); ++y)
          for (int x = 0; x < scalar.width(); ++x) differing += scalar.PixelAt(x, y) != other.PixelAt(x, y);
        EXPECT_EQ(differing, 0) << "path " << static_cast<int>(path) << ", width " << width;
      }
    }
  }
  EXPECT_TRUE(detail::SpanPathAvailable(detail::SpanPath::Vector));
  detail::SetSpanPath(before);
  EXPECT_EQ(detail::spanPath(), before);
}

}  // namespace
}  // namespace pel::test
