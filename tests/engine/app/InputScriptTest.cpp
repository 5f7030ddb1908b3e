/*
 * Feeds script text, one JSON object per line, to the InputScript parser and checks the ops, the
 * written form and the errors that come back. The shared sample is parsed once for its values and
 * once more for a round trip through ToText. A result either passes ok() and carries ops, or
 * carries a message and an empty op list, so the tests assert ok() before they index into ops.
 */
#include <gtest/gtest.h>

#include "engine/app/InputScript.h"

namespace pel {
namespace {

const char* kScript =
    "{\"frame\":3,\"op\":\"down\",\"x\":100,\"y\":640.5}\n"
    "{\"frame\":4,\"op\":\"move\",\"wx\":-1.25,\"wy\":2}\n"
    "\n"
    "{\"frame\":5,\"op\":\"up\",\"x\":120,\"y\":700}\r\n"
    "{\"frame\":6,\"op\":\"press\",\"path\":\"Canvas/Panel/Button\"}\n"
    "{\"frame\":7,\"op\":\"focus\",\"value\":false}\n"
    "{\"frame\":7,\"op\":\"pause\",\"value\":true}\n"
    "{\"frame\":8,\"op\":\"away\",\"seconds\":30.5}\n"
    "{\"frame\":9,\"op\":\"key\",\"key\":\"escape\"}\n"
    "{\"frame\":9,\"op\":\"wheel\",\"steps\":-1.5}\n"
    "{\"frame\":10,\"op\":\"touchdown\",\"id\":2,\"x\":10,\"y\":20}\n"
    "{\"frame\":10,\"op\":\"touchmove\",\"id\":2,\"wx\":1,\"wy\":-1}\n"
    "{\"frame\":10,\"op\":\"touchup\",\"id\":0,\"x\":0,\"y\":0}\n"
    "{\"frame\":10,\"op\":\"text\",\"text\":\"Zero \u95dc\"}\n"
    "{\"frame\":10,\"op\":\"quit\"}\n";

TEST(InputScript, ReadsEveryKindOfOp) {
  auto r = InputScript::Parse(kScript);
  ASSERT_TRUE(r.ok()) << r.error;
  // An assert, because the indexes below would run past the end of a shorter list.
  ASSERT_EQ(r.ops.size(), 14u);
  EXPECT_EQ(r.ops[0].kind, ScriptOp::Kind::Down);
  EXPECT_FALSE(r.ops[0].world);
  // Both coordinates are exact in binary floating point, so plain equality works; a value such as
  // 0.1 would need more care.
  EXPECT_EQ(r.ops[0].position, (Vec2{100, 640.5f}));
  EXPECT_EQ(r.ops[1].kind, ScriptOp::Kind::Move);
  EXPECT_TRUE(r.ops[1].world);
  EXPECT_EQ(r.ops[1].position, (Vec2{-1.25f, 2}));
  EXPECT_EQ(r.ops[2].kind, ScriptOp::Kind::Up);
  EXPECT_EQ(r.ops[2].line, 4);  // the blank line counts
  EXPECT_EQ(r.ops[3].text, "Canvas/Panel/Button");
  EXPECT_EQ(r.ops[4].kind, ScriptOp::Kind::Focus);
  EXPECT_FALSE(r.ops[4].value);
  EXPECT_EQ(r.ops[5].kind, ScriptOp::Kind::Pause);
  EXPECT_TRUE(r.ops[5].value);
  EXPECT_DOUBLE_EQ(r.ops[6].seconds, 30.5);
  EXPECT_EQ(r.ops[7].text, "escape");
  EXPECT_EQ(r.ops[8].kind, ScriptOp::Kind::Wheel);
  EXPECT_DOUBLE_EQ(r.ops[8].steps, -1.5);
  EXPECT_EQ(r.ops[9].kind, ScriptOp::Kind::TouchDown);
  EXPECT_EQ(r.ops[9].finger, 2);
  EXPECT_EQ(r.ops[9].position, (Vec2{10, 20}));
  EXPECT_EQ(r.ops[10].kind, ScriptOp::Kind::TouchMove);
  EXPECT_TRUE(r.ops[10].world);
  EXPECT_EQ(r.ops[11].kind, ScriptOp::Kind::TouchUp);
  // Zero is a valid finger id, so it can't double as a mark for a missing one.
  EXPECT_EQ(r.ops[11].finger, 0);
  EXPECT_EQ(r.ops[12].kind, ScriptOp::Kind::Text);
  // The same character as in the script, spelled as its three UTF-8 bytes.
  EXPECT_EQ(r.ops[12].text, "Zero \xe9\x97\x9c");
  EXPECT_EQ(r.ops[13].kind, ScriptOp::Kind::Quit);
  EXPECT_EQ(r.ops[13].frame, 10);
}

TEST(InputScript, RoundTripsThroughItsOwnLines) {
  auto first = InputScript::Parse(kScript);
  ASSERT_TRUE(first.ok()) << first.error;
  // The written text is not compared with kScript, whose blank line and number style differ; it is
  // compared with a second writing of itself.
  std::string written = InputScript::ToText(first.ops);
  auto second = InputScript::Parse(written);
  ASSERT_TRUE(second.ok()) << second.error << "\n" << written;
  EXPECT_EQ(first.ops, second.ops);
  // Written again, the text is the same: the format is stable.
  EXPECT_EQ(InputScript::ToText(second.ops), written);
  // Pins the exact form: members in this order, no spaces, and the whole number 100 from the
  // script written as 100.0.
  EXPECT_EQ(InputScript::ToLine(first.ops[0]), "{\"frame\":3,\"op\":\"down\",\"x\":100.0,\"y\":640.5}");
}

// The quit of frame 9 comes first in the text but must end up last, while the two keys of frame 2
// keep their order. A sort that is not stable could swap "a" and "b".
TEST(InputScript, OpsAreOrderedByFrameKeepingFileOrderWithinAFrame) {
  auto r = InputScript::Parse(
      "{\"frame\":9,\"op\":\"quit\"}\n"
      "{\"frame\":2,\"op\":\"key\",\"key\":\"a\"}\n"
      "{\"frame\":2,\"op\":\"key\",\"key\":\"b\"}\n");
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.ops.size(), 3u);
  EXPECT_EQ(r.ops[0].text, "a");
  EXPECT_EQ(r.ops[1].text, "b");
  EXPECT_EQ(r.ops[2].kind, ScriptOp::Kind::Quit);
}

TEST(InputScript, AMalformedLineIsReportedWithItsLineNumber) {
  struct Case {
    const char* line;
    // A fragment looked for anywhere in the message, so the wording around it may change freely.
    const char* reason;
  };
  // Each row breaks one rule. Some come in opposites: touchdown without "id" is refused, and so is
  // down with one. The misspelt "vaule" stands in both input and expected text, so the two must
  // change together.
  const Case cases[] = {
      {"{\"frame\":1,\"op\":\"down\",\"x\":1", "not valid JSON"},
      {"[1,2]", "expected a JSON object"},
      {"{\"op\":\"quit\"}", "missing \"frame\""},
      {"{\"frame\":-1,\"op\":\"quit\"}", "\"frame\""},
      {"{\"frame\":1.5,\"op\":\"quit\"}", "\"frame\""},
      {"{\"frame\":1}", "missing \"op\""},
      {"{\"frame\":1,\"op\":\"jump\"}", "unknown op \"jump\""},
      {"{\"frame\":1,\"op\":\"wheel\"}", "\"steps\""},
      {"{\"frame\":1,\"op\":\"touchdown\",\"x\":1,\"y\":1}", "needs \"id\""},
      {"{\"frame\":1,\"op\":\"text\",\"text\":\"\"}", "non-empty string"},
      {"{\"frame\":1,\"op\":\"touchmove\",\"id\":-1,\"x\":1,\"y\":1}", "\"id\" must be an integer"},
      {"{\"frame\":1,\"op\":\"touchup\",\"id\":1}", "needs x and y"},
      {"{\"frame\":1,\"op\":\"down\",\"id\":1,\"x\":1,\"y\":1}", "unknown member \"id\""},
      {"{\"frame\":1,\"op\":\"wheel\",\"steps\":1000}", "between -100 and 100"},
      {"{\"frame\":1,\"op\":\"down\"}", "needs x and y"},
      {"{\"frame\":1,\"op\":\"down\",\"x\":1}", "\"y\""},
      {"{\"frame\":1,\"op\":\"down\",\"x\":1,\"y\":\"2\"}", "\"y\" must be a number"},
      {"{\"frame\":1,\"op\":\"move\",\"x\":1,\"y\":2,\"wx\":3}", "not both"},
      {"{\"frame\":1,\"op\":\"press\"}", "needs \"path\""},
      {"{\"frame\":1,\"op\":\"press\",\"path\":\"\"}", "non-empty"},
      {"{\"frame\":1,\"op\":\"focus\",\"value\":0}", "true or false"},
      {"{\"frame\":1,\"op\":\"pause\"}", "needs \"value\""},
      {"{\"frame\":1,\"op\":\"away\",\"seconds\":-4}", "negative"},
      {"{\"frame\":1,\"op\":\"key\",\"key\":3}", "\"key\""},
      {"{\"frame\":1,\"op\":\"quit\",\"vaule\":true}", "unknown member \"vaule\""},
  };
  for (const Case& c : cases) {
    // Puts the bad line third, after a valid line and a blank one; a parser that didn't count
    // blanks would report 2. The std::string around c.line is needed because two plain char
    // pointers can't be added.
    std::string text = "{\"frame\":1,\"op\":\"key\",\"key\":\"r\"}\n\n" + std::string(c.line) + "\n" +
                       "{\"frame\":2,\"op\":\"quit\"}\n";
    auto r = InputScript::Parse(text, "moves.jsonl");
    EXPECT_FALSE(r.ok()) << c.line;
    EXPECT_EQ(r.errorLine, 3) << c.line;
    // rfind with start position 0 can match only at the beginning, so this is a "starts with"
    // test.
    EXPECT_EQ(r.error.rfind("moves.jsonl:3: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    EXPECT_TRUE(r.ops.empty());
  }
}

TEST(InputScript, AMissingFileIsAnError) {
  auto r = InputScript::Load("/nonexistent/pelmora/script.jsonl");
  EXPECT_FALSE(r.ok());
  // The message must name the path, since there is no line number to point at.
  EXPECT_NE(r.error.find("/nonexistent/pelmora/script.jsonl"), std::string::npos);
}

}  // namespace
}  // namespace pel
