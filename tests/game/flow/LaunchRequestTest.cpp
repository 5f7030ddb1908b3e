// The game's own flags, taken off the command line that the app has passed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/LaunchRequest.h"

namespace {

// TakeFlags edits the vector in place, so what is left is checked as well as what was read. The
// bare "7" after "--level 8" shows that the flag takes exactly one value: 8 becomes the level and
// 7 stays between --x and --y.
TEST(LaunchRequestFlags, LevelAndAutoplayAreTakenAndEverythingElseStaysInOrder) {
  std::vector<std::string> args{"--x", "--level", "8", "7", "--autoplay", "--y"};
  LaunchRequest r;
  std::string error;
  ASSERT_TRUE(LaunchRequest::TakeFlags(args, r, error)) << error;
  EXPECT_EQ(r.level, 8);
  EXPECT_TRUE(r.autoplay);
  EXPECT_EQ(args, (std::vector<std::string>{"--x", "7", "--y"}));

  std::vector<std::string> inlineValue{"--level=12"};
  LaunchRequest s;
  ASSERT_TRUE(LaunchRequest::TakeFlags(inlineValue, s, error)) << error;
  EXPECT_EQ(s.level, 12);
  EXPECT_FALSE(s.autoplay);
  EXPECT_TRUE(inlineValue.empty());
}

// A value with the prefix "user:" goes to userLevel, spaces kept, and level stays 0.
TEST(LaunchRequestFlags, LevelUserNameAsksForALevelThePlayerMadeAndTheLastLevelFlagWins) {
  std::vector<std::string> args{"--level", "user:My level 1", "--y"};
  LaunchRequest r;
  std::string error;
  ASSERT_TRUE(LaunchRequest::TakeFlags(args, r, error)) << error;
  EXPECT_EQ(r.userLevel, "My level 1");
  EXPECT_EQ(r.level, 0);
  EXPECT_EQ(args, (std::vector<std::string>{"--y"}));

  // The first flag sets a name and the second a number. The later one must also clear the name, or
  // both kinds of level would be asked for at once.
  std::vector<std::string> both{"--level=user:Mine", "--level", "3"};
  LaunchRequest s;
  ASSERT_TRUE(LaunchRequest::TakeFlags(both, s, error)) << error;
  EXPECT_EQ(s.level, 3);
  EXPECT_TRUE(s.userLevel.empty());
}

TEST(LaunchRequestFlags, BadLevelsAreRefusedWithAReasonNamingThem) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // Each case pairs arguments with text the error must contain. "4x" is refused whole, not read as
  // 4, and "user:" needs a name after it.
  const Case cases[] = {
      {{"--level"}, "--level"},  {{"--level", "0"}, "'0'"},       {{"--level", "two"}, "two"},
      {{"--level="}, "''"},      {{"--level", "-3"}, "-3"},       {{"--level", "2000000"}, "2000000"},
      {{"--level", "4x"}, "4x"}, {{"--level", "user:"}, "user:"},
  };
  for (const Case& c : cases) {
    // TakeFlags changes the vector it is given, so each case works on a copy.
    std::vector<std::string> args = c.args;
    LaunchRequest r;
    std::string error;
    EXPECT_FALSE(LaunchRequest::TakeFlags(args, r, error)) << c.args.back();
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(r.level, 0);
  }
}

}  // namespace
