// Damage tracking keeps every picture exactly what a full redraw gives. The same scripted run
// (the self-playing demo over three levels of World 1: drawing, falling shapes, the confetti
// and the level-complete panel of each win, a window resize in the middle) is played twice
// with every frame rasterised: once redrawing only the changed tiles on four threads, once
// redrawing everything on one. Every frame must be identical, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/render/HeadlessWindowBackend.h"
#include "engine/render/RenderSystem.h"
#include "game/flow/Autoplay.h"
#include "game/flow/Globals.h"
#include "game/flow/LaunchRequest.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

std::uint64_t HashPixels(const Surface& s) {
  std::uint64_t h = 1469598103934665603ull ^ (static_cast<std::uint64_t>(s.width()) << 32 | s.height());
  const std::size_t n = static_cast<std::size_t>(s.width()) * s.height();
  for (std::size_t i = 0; i < n; ++i) h = (h ^ s.data()[i]) * 1099511628211ull;
  return h;
}

struct PlayedRun {
  std::vector<std::uint64_t> frames;  // a hash of each frame's picture
  long long pixelsDrawn = 0, pixelsTotal = 0;
  std::size_t levelsPlayed = 0;
};

class DamageTrackedPictures : public EngineTest {
 protected:
  static constexpr int kResizeAt = 700;  // the frame whose picture has the new size

  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.screenWidth = 360;
    o.screenHeight = 640;
    return o;
  }

  void Started() override { LaunchRequest::Set({0, true}); }

  // Plays frames frames (or, with frames 0, until three levels are played) from a fresh
  // data folder, with every picture rasterised.
  PlayedRun Play(bool tracking, int frames) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
    std::filesystem::create_directories(dataDir_, ec);
    Restart();
    RenderSystem& rs = RenderSystem::Get();
    rs.SetDamageTracking(tracking);
    rs.SetRasterThreads(tracking ? 4 : 1);
    auto backend = std::make_shared<HeadlessWindowBackend>(true);
    backend->Open(360, 640, "pictures");
    rs.SetBackend(backend);
    EXPECT_TRUE(rt().LoadSceneNow(0));
    Autoplay* autoplay = Globals::Instance() ? Globals::Instance()->GetComponent<Autoplay>() : nullptr;
    EXPECT_NE(autoplay, nullptr);
    PlayedRun run;
    for (int f = 1; frames ? f <= frames : (f <= 6000 && autoplay && autoplay->runs().size() < 3); ++f) {
      if (f == kResizeAt) Screen::SetSize(400, 560);
      Frames(1);
      run.frames.push_back(HashPixels(rs.frame()));
      if (HashPixels(backend->lastFrame()) != run.frames.back()) ADD_FAILURE() << "frame " << f << " presented stale";
    }
    run.pixelsDrawn = rs.pixelsDrawn();
    run.pixelsTotal = rs.pixelsTotal();
    run.levelsPlayed = autoplay ? autoplay->runs().size() : 0;
    rs.SetBackend(nullptr);
    return run;
  }
};

TEST_F(DamageTrackedPictures, AreTheFullRedrawsPixelForPixel) {
  const PlayedRun tracked = Play(true, 0);
  ASSERT_GE(tracked.levelsPlayed, 3u);
  ASSERT_GT(static_cast<int>(tracked.frames.size()), kResizeAt);
  const PlayedRun full = Play(false, static_cast<int>(tracked.frames.size()));
  ASSERT_EQ(full.frames.size(), tracked.frames.size());
  int differing = 0, first = -1;
  for (std::size_t i = 0; i < full.frames.size(); ++i)
    if (full.frames[i] != tracked.frames[i]) {
      ++differing;
      if (first < 0) first = static_cast<int>(i) + 1;
    }
  EXPECT_EQ(differing, 0) << "first differing frame: " << first << " of " << full.frames.size();
  // The tracked run really redrew less: most frames change a small part of the picture.
  EXPECT_EQ(full.pixelsDrawn, full.pixelsTotal);
  EXPECT_LT(tracked.pixelsDrawn * 4, tracked.pixelsTotal) << tracked.pixelsDrawn << " of " << tracked.pixelsTotal;
}

}  // namespace
}  // namespace pel::test
