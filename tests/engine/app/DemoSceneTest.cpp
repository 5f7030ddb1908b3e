// The engine's demo scene (tests/resources/app/Scenes/90.json) run by the headless app, as
// `pelmora --headless --resources tests/resources/app --scene 90` does: bodies fall onto the
// ground, a drawn concave outline lands and holds a ball, a burst flies and fades, a text
// stays on top. The pictures are checked where each of those must show.
#include <stb_image.h>

#include <cstdlib>

#include "AppTest.h"

namespace pel::test {
namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  bool ok() const { return width > 0; }
  // How many pixels of the box [x0,x1) x [y0,y1) are within tolerance of the colour.
  int Count(int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance = 24) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance) ++n;
      }
    return n;
  }
};

Picture Load(const std::string& file) {
  Picture pic;
  int n = 0;
  unsigned char* data = stbi_load(file.c_str(), &pic.width, &pic.height, &n, 4);
  if (!data) return {};
  pic.rgba.assign(data, data + static_cast<std::size_t>(pic.width) * pic.height * 4);
  stbi_image_free(data);
  return pic;
}

constexpr int kDemoScene = 90;

TEST_F(AppRunTest, TheDemoSceneSettlesItsBodiesOnTheGroundUnderItsTitle) {
  AppOptions o = Headless(kDemoScene, 150);
  o.screenshots = {{20, Path("early.png")}, {150, Path("settled.png")}};
  ASSERT_EQ(RunApp(o), App::kExitOk);
  // Set PELMORA_APP_DEMO to a folder to keep the pictures and look at them.
  if (const char* keep = std::getenv("PELMORA_APP_DEMO"); keep && *keep) {
    std::filesystem::copy_file(Path("early.png"), std::string(keep) + "/demo-early.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(Path("settled.png"), std::string(keep) + "/demo-settled.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
  Picture early = Load(Path("early.png")), settled = Load(Path("settled.png"));
  ASSERT_TRUE(early.ok() && settled.ok());
  ASSERT_EQ(settled.width, 720);
  ASSERT_EQ(settled.height, 1280);

  // The title's dark glyphs, in both pictures.
  EXPECT_GT(early.Count(100, 80, 620, 180, 0x26, 0x2e, 0x4d, 40), 2000);
  EXPECT_GT(settled.Count(100, 80, 620, 180, 0x26, 0x2e, 0x4d, 40), 2000);
  // The burst's sparks are in flight early and gone once it is over.
  // (Pink sparks: no body has that colour.)
  EXPECT_GT(early.Count(0, 200, 720, 900, 0xff, 0x66, 0x80, 20), 30);
  EXPECT_EQ(settled.Count(0, 0, 720, 1280, 0xff, 0x66, 0x80, 20), 0);
  // The orange U stands on the ground: its fill is in the band just above the grass, not higher.
  const int uLow = settled.Count(200, 950, 450, 1110, 0xff, 0x80, 0x4d);
  EXPECT_GT(uLow, 4000);
  EXPECT_EQ(settled.Count(0, 200, 720, 900, 0xff, 0x80, 0x4d), 0);
  // The yellow ball that fell on it rests in or on the U, above the grass.
  EXPECT_GT(settled.Count(180, 850, 460, 1110, 0xfa, 0xc7, 0x40), 1500);
  // The grass fills the bottom of the view.
  EXPECT_GT(settled.Count(0, 1130, 720, 1280, 0x5c, 0xa8, 0x59), 720 * 140);
}

}  // namespace
}  // namespace pel::test
