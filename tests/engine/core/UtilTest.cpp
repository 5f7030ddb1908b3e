/*
 * Checks the small engine services that game code calls through static functions: random numbers,
 * colour conversion, time, pointer input and logging. Apart from the colour test, each one runs in
 * the engine fixture, where Frames drives the clock and the input state forward.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/Debug.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

using Util = EngineTest;

TEST_F(Util, RandomIsDeterministicForASeedAndKeepsItsRanges) {
  // These draws are compared with those after InitState(12345), so the fixture must start from
  // that seed and nothing may draw before this line.
  std::vector<int> first;
  for (int i = 0; i < 50; ++i) first.push_back(Random::Range(0, 10));
  Random::InitState(12345);
  std::vector<int> again;
  for (int i = 0; i < 50; ++i) again.push_back(Random::Range(0, 10));
  EXPECT_EQ(first, again);
  std::set<int> seen(first.begin(), first.end());
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 9) << "max is exclusive for integers";
  // An empty or reversed range gives back its first argument.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
  for (int i = 0; i < 1000; ++i) {
    float f = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
}

// Hue runs from 0 to 1 around the circle: for (1, 0.5, 0) it is (0.5 - 0) / (1 - 0) / 6 = 1/12.
// Grey has no hue, and 0 is expected for it.
TEST(ColorConversion, HsvRoundTripsAndKnownValues) {
  struct Case {
    Color rgb;
    float h, s, v;
  } cases[] = {{{1, 0, 0}, 0, 1, 1},
               {{0, 1, 0}, 1.f / 3, 1, 1},
               {{0, 0, 1}, 2.f / 3, 1, 1},
               {{0.5f, 0.5f, 0.5f}, 0, 0, 0.5f},
               {{1, 0.5f, 0}, 1.f / 12, 1, 1}};
  for (auto& c : cases) {
    float h, s, v;
    Color::RGBToHSV(c.rgb, h, s, v);
    EXPECT_NEAR(h, c.h, 1e-5);
    EXPECT_NEAR(s, c.s, 1e-5);
    EXPECT_NEAR(v, c.v, 1e-5);
    Color back = Color::HSVToRGB(h, s, v);
    EXPECT_NEAR(back.r, c.rgb.r, 1e-5);
    EXPECT_NEAR(back.g, c.rgb.g, 1e-5);
    EXPECT_NEAR(back.b, c.rgb.b, 1e-5);
  }
}

TEST_F(Util, TimeAdvancesWithFramesAndScale) {
  Frames(60);
  EXPECT_NEAR(Time::time(), 1.0, 1e-6);
  EXPECT_EQ(Time::frameCount(), 60);
  rt().SetTimeScale(0.5);
  // Sixty frames make one second, so at half scale game time goes from 1 to 1.5 while unscaled
  // time and the wall clock reach 2.
  Frames(60);
  EXPECT_NEAR(Time::time(), 1.5, 1e-6);
  EXPECT_NEAR(Time::unscaledTime(), 2.0, 1e-6);
  EXPECT_NEAR(Time::WallClock(), 1'700'000'002.0, 1e-6);
  rt().AdvanceWallClock(30);
  EXPECT_NEAR(Time::WallClock(), 1'700'000'032.0, 1e-6);
}

TEST_F(Util, PointerDownAndUpLastOneFrameEvenWhenBothComeBetweenFrames) {
  Input::Press({10, 20});
  Input::Release({12, 22});
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // The release came last, so its position wins over the press at (10, 20).
  EXPECT_EQ(Input::mousePosition(), Vec2(12, 22));
  Frames(1);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  Input::Press({1, 1});
  Frames(2);
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
}

TEST_F(Util, LogReachesFileAndCaptureSinks) {
  std::string path = dataDir_ + "/log.txt";
  auto file = std::make_shared<FileLogSink>(path);
  Debug::AddSink(file);
  Debug::LogWarning("ink is low");
  Debug::RemoveSink(file);
  Debug::Log("after removal");
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "[warning] ink is low");
  // No second line means the removed sink got nothing more, while the capture log still hears the
  // later message.
  EXPECT_FALSE(std::getline(in, line));
  EXPECT_EQ(log_->CountLevel(LogLevel::Warning), 1);
  EXPECT_TRUE(log_->Contains("after removal"));
}

}  // namespace
}  // namespace pel::test
