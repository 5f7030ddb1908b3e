/*
 * Checks how ParseAppOptions turns an argument list into AppOptions or into an error text, without
 * starting an app. The result carries both: ok() says which one counts, and the tests look at it
 * before they trust the options. Good flags, unknown arguments, defaults and refused values each
 * have a test, and none of them shares state with another.
 */
#include <gtest/gtest.h>

#include "engine/app/AppOptions.h"

namespace pel {
namespace {

// Covers both ways to give a value, "--scene 1" style as two arguments and "--scene=1" as one.
// Repeated --screenshot and --resources add up in the order given, and a screenshot splits at its
// colon: "300:b/c.png" is frame 300 and file "b/c.png".
TEST(AppOptions, EveryFlagIsReadIntoItsOption) {
  auto p = ParseAppOptions({"--headless",  "--frames",     "300",         "--seed",       "42",
                            "--data-dir",  "/tmp/d",       "--size",      "480x800",      "--scene=1",
                            "--clock",     "1700000000.5", "--script",    "s.jsonl",      "--trace",
                            "t.jsonl",     "--screenshot", "10:a.png",    "--screenshot", "300:b/c.png",
                            "--resources", "r1",           "--resources", "r2",           "--verbose"});
  ASSERT_TRUE(p.ok()) << p.error;
  const AppOptions& o = p.options;
  EXPECT_TRUE(o.headless);
  // An ASSERT, because the next line dereferences the optional, which must hold a value by then.
  ASSERT_TRUE(o.frames);
  EXPECT_EQ(*o.frames, 300);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_TRUE(o.seedGiven);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.width, 480);
  EXPECT_EQ(o.height, 800);
  EXPECT_EQ(o.scene, 1);
  ASSERT_TRUE(o.clock);
  EXPECT_DOUBLE_EQ(*o.clock, 1700000000.5);
  EXPECT_EQ(o.scriptFile, "s.jsonl");
  EXPECT_EQ(o.traceFile, "t.jsonl");
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[0].frame, 10);
  EXPECT_EQ(o.screenshots[0].file, "a.png");
  EXPECT_EQ(o.screenshots[1].frame, 300);
  EXPECT_EQ(o.screenshots[1].file, "b/c.png");
  EXPECT_EQ(o.resourceRoots, (std::vector<std::string>{"r1", "r2"}));
  EXPECT_TRUE(o.verbose);
  // Without the flag the option is false, so the check above cannot pass on a default.
  EXPECT_FALSE(ParseAppOptions({"--headless"}).options.verbose);
}

// --trace takes the first "--autoplay" as its value, so only the second one reaches the taker. The
// bare "8" is passed on as well, right after "--level".
TEST(AppOptions, ArgumentsTheAppDoesNotKnowGoToTheProgramInOrderWhenItAsks) {
  std::vector<std::string> others;
  auto p = ParseAppOptions({"--level", "8", "--headless", "--trace", "--autoplay", "--autoplay", "--x=1"}, &others);
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_TRUE(p.options.headless);
  EXPECT_EQ(p.options.traceFile, "--autoplay") << "a flag's value is the flag's, whatever it looks like";
  EXPECT_EQ(others, (std::vector<std::string>{"--level", "8", "--autoplay", "--x=1"}));

  auto plain = ParseAppOptions({"--level", "8"});
  EXPECT_FALSE(plain.ok()) << "without a taker an unknown argument is an error";
  EXPECT_NE(plain.error.find("--level"), std::string::npos);
}

// Frames and clock are empty optionals here, which keeps "not given" apart from a given zero;
// seedGiven does the same for the seed.
TEST(AppOptions, DefaultsAreAWindowedRunOfTheMenuAtPortraitSize) {
  auto p = ParseAppOptions(std::vector<std::string>{});
  ASSERT_TRUE(p.ok());
  EXPECT_FALSE(p.options.headless);
  EXPECT_FALSE(p.options.frames);
  EXPECT_EQ(p.options.scene, 0);
  EXPECT_EQ(p.options.width, 720);
  EXPECT_EQ(p.options.height, 1280);
  EXPECT_FALSE(p.options.clock);
  EXPECT_FALSE(p.options.seedGiven);
}

TEST(AppOptions, BadArgumentsAreRefusedWithAReasonNamingThem) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // Several rows sit just outside a limit: screenshot frames count from 1, so 0 is refused, and
  // frame 11 is refused because the run ends at frame 10.
  const Case cases[] = {
      {{"--frames"}, "--frames"},
      {{"--frames", "ten"}, "ten"},
      {{"--frames", "-1"}, "-1"},
      {{"--seed", "-3"}, "-3"},
      {{"--size", "720"}, "720"},
      {{"--size", "0x100"}, "0x100"},
      {{"--size", "100x99999"}, "100x99999"},
      {{"--scene", "x"}, "x"},
      {{"--clock", "soon"}, "soon"},
      {{"--clock", "1e300"}, "after the year 9999"},
      {{"--clock", "253402300800"}, "after the year 9999"},
      {{"--screenshot", "a.png"}, "a.png"},
      {{"--screenshot", "0:a.png"}, "0:a.png"},
      {{"--screenshot", "5:"}, "5:"},
      {{"--frames", "10", "--screenshot", "11:late.png"}, "late.png"},
      {{"--headless=yes"}, "--headless=yes"},
      {{"--fly"}, "--fly"},
      {{"--data-dir"}, "--data-dir"},
  };
  EXPECT_TRUE(ParseAppOptions(std::vector<std::string>{"--clock", "253402300799"}).ok()) << "the last second of 9999";
  for (const Case& c : cases) {
    auto p = ParseAppOptions(c.args);
    EXPECT_FALSE(p.ok()) << c.args[0];
    EXPECT_NE(p.error.find(c.mentions), std::string::npos) << p.error;
  }
}

}  // namespace
}  // namespace pel
