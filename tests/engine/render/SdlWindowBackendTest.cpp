#include <gtest/gtest.h>

#include <SDL.h>

#include "RenderTest.h"
#include "engine/render/SdlWindowBackend.h"
#include "engine/render/Surface.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace pel::test {
namespace {

// SDL's video start-up and its renderer hand system libraries (the session bus among them)
// allocations that live until the process ends; they are not ours to free, so the leak
// checker skips what is allocated while a window is open. The render system's own paths are
// leak-checked by the headless tests.
struct IgnoreSystemLeaks {
#if defined(__SANITIZE_ADDRESS__)
  IgnoreSystemLeaks() { __lsan_disable(); }
  ~IgnoreSystemLeaks() { __lsan_enable(); }
#endif
};

class SdlWindow : public RenderTest {};

// Runs on SDL's offscreen video driver (the test environment sets it), so no display is needed.
// The software renderer is asked for: it is the path without a GPU, and it loads no graphics
// driver whose own allocations the leak checker would report.
TEST_F(SdlWindow, ShowsTheSamePictureTheHeadlessPathWrites) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  auto window = std::make_shared<SdlWindowBackend>();
  // The whole window's life: the graphics back end allocates on first use too.
  [[maybe_unused]] IgnoreSystemLeaks quiet;
  bool opened = window->Open(90, 160, "test");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
  if (!opened) GTEST_SKIP() << "no SDL window here: " << window->lastError();
  EXPECT_FALSE(window->accelerated());
  EXPECT_EQ(window->rendererName(), "software");
  EXPECT_TRUE(window->isOpen());
  EXPECT_TRUE(window->wantsFrames());
  EXPECT_NE(window->window(), nullptr);
  ASSERT_EQ(window->width(), 90);
  ASSERT_EQ(window->height(), 160);
  RuntimeOptions o = Options();
  o.screenWidth = 90;
  o.screenHeight = 160;
  runtime_.reset();
  runtime_ = std::make_unique<Runtime>(o);

  MakeCamera(5);
  MeshRenderer* quad = MakeQuad("Red", {0, 0}, {1, 1}, {1, 0, 0, 1});
  RenderSystem::Get().SetBackend(window);
  Frames(2);
  // The second picture is the first one again: nothing new is uploaded or presented.
  EXPECT_EQ(window->presentCount(), 1);
  EXPECT_EQ(window->rowsUploaded(), 160);
  std::vector<unsigned char> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(window->ReadPixels(rgba, w, h)) << SDL_GetError();
  ASSERT_EQ(w, 90);
  ASSERT_EQ(h, 160);
  auto at = [&](int x, int y) {
    const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  const Surface& frame = RenderSystem::Get().frame();
  for (auto [x, y] : {std::pair{45, 80}, std::pair{5, 5}, std::pair{60, 100}}) {
    EXPECT_THAT(at(x, y), IsNear(ToRgba(frame.GetPixel(x, y)), 1)) << x << ", " << y;
  }
  EXPECT_THAT(at(45, 80), IsNear((Rgba{255, 0, 0, 255}), 1));

  // The quad moves up by two units (32 rows): only the rows it left and the rows it covers now
  // are uploaded, and the window shows the new picture.
  quad->transform().SetPosition({0, 2, 0});
  Frames(1);
  EXPECT_EQ(window->presentCount(), 2);
  const long long uploaded = window->rowsUploaded() - 160;
  EXPECT_GE(uploaded, 64);
  EXPECT_LE(uploaded, 96);
  ASSERT_TRUE(window->ReadPixels(rgba, w, h)) << SDL_GetError();
  EXPECT_THAT(at(45, 80), IsNear(ToRgba(RenderSystem::Get().frame().GetPixel(45, 80)), 1));
  EXPECT_THAT(at(45, 40), IsNear((Rgba{255, 0, 0, 255}), 1));
  RenderSystem::Get().SetBackend(nullptr);
  window->Close();
  EXPECT_FALSE(window->isOpen());
}

}  // namespace
}  // namespace pel::test
