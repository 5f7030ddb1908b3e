/*
 * Compares Md5Hex and TryMd5Hex with known digests, including those of empty, multi-byte and
 * NUL-holding texts.
 */
#include <gtest/gtest.h>

#include "engine/platform/Md5.h"

namespace pel::test {
namespace {

struct Vector {
  // A std::string with its own length, since a plain C string would end at the NUL and turn the
  // three-byte case "a\0b" into "a".
  std::string text;
  const char* hex;
};

TEST(Md5Hex, GivesTheLowerCaseDigestOfEveryByteOfTheText) {
  const Vector cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"pelmora-游戏", "2ce8563fa6bd96794cc5f1d413d768a9"},  // UTF-8 bytes
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Md5Hex(c.text), c.hex) << "text of " << c.text.size() << " bytes";
    std::string hex, error;
    EXPECT_TRUE(TryMd5Hex(c.text, hex, error));
    EXPECT_EQ(hex, c.hex);
    EXPECT_EQ(error, "");
  }
}

}  // namespace
}  // namespace pel::test
