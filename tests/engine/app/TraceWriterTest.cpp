/*
 * Checks the trace at two levels. The format tests turn a record into one JSON line and back
 * without touching a file; the file tests run a writer through Open, Write or Attach, and Finish,
 * then read the result from disk. Between opening and finishing, the lines live in a file with the
 * suffix .partial, so a reader of the final name sees either the earlier trace or the complete new
 * one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/app/TraceWriter.h"
#include "engine/core/Debug.h"
#include "tests/engine/app/AppTest.h"

namespace pel::test {
namespace {

// Has a text, an integer, a double and a bool among its fields, so one round trip covers these
// value types. The LL suffix makes the status a long long; the exact type matters when records are
// compared.
TraceRecord Http() {
  TraceRecord r;
  r.kind = "http";
  r.fields = {{"method", std::string("POST")},
              {"url", std::string("http://127.0.0.1:9/log")},
              {"status", 200LL},
              {"seconds", 0.25},
              {"ok", true}};
  return r;
}

// The order of the fields counts as well as their names and values. A difference in size ends this
// helper before the loop could index past the shorter list, but the calling test carries on.
void ExpectSameRecord(const TraceRecord& a, const TraceRecord& b) {
  EXPECT_EQ(a.kind, b.kind);
  ASSERT_EQ(a.fields.size(), b.fields.size());
  for (std::size_t i = 0; i < a.fields.size(); ++i) {
    EXPECT_EQ(a.fields[i].first, b.fields[i].first);
    EXPECT_EQ(a.fields[i].second, b.fields[i].second) << a.fields[i].first;
  }
}

TEST(TraceFormat, ALineReadsBackAsTheRecordItWasWrittenFrom) {
  const TraceRecord original = Http();
  std::string line = TraceWriter::FormatLine(40, original);
  EXPECT_EQ(line,
            "{\"frame\":40,\"kind\":\"http\",\"method\":\"POST\",\"url\":\"http://127.0.0.1:9/log\","
            "\"status\":200,\"seconds\":0.25,\"ok\":true}");
  // Starts at a value that the line doesn't hold, so the 40 expected below can only have come from
  // the parser.
  long long frame = -1;
  TraceRecord back;
  std::string why;
  ASSERT_TRUE(TraceWriter::ParseLine(line, frame, back, why)) << why;
  EXPECT_EQ(frame, 40);
  ExpectSameRecord(original, back);
  // A whole number stored as a double stays a double.
  TraceRecord d;
  d.kind = "x";
  d.fields = {{"v", 3.0}};
  // Here back still holds the five fields of the http record, so the comparison also requires
  // ParseLine to replace old content, not add to it.
  ASSERT_TRUE(TraceWriter::ParseLine(TraceWriter::FormatLine(1, d), frame, back, why));
  ExpectSameRecord(d, back);
}

// In turn: no frame, no kind, a field whose value is an array, and text that isn't JSON.
TEST(TraceFormat, LinesThatAreNotTraceLinesAreRefused) {
  long long frame = 0;
  TraceRecord r;
  std::string why;
  EXPECT_FALSE(TraceWriter::ParseLine("{\"kind\":\"log\"}", frame, r, why));
  EXPECT_FALSE(TraceWriter::ParseLine("{\"frame\":1}", frame, r, why));
  EXPECT_FALSE(TraceWriter::ParseLine("{\"frame\":1,\"kind\":\"x\",\"a\":[1]}", frame, r, why));
  EXPECT_FALSE(TraceWriter::ParseLine("nope", frame, r, why));
}

// A record's own "frame" and "kind" would clash with the two members that head each line. They are
// written with a leading underscore instead, so the line keeps frame 9 and kind "game", and the
// record's values can still be read as _frame and _kind.
TEST(TraceFormat, ReservedFieldNamesDoNotOverwriteFrameAndKind) {
  TraceRecord r;
  r.kind = "game";
  r.fields = {{"frame", 5LL}, {"kind", std::string("other")}};
  long long frame = 0;
  TraceRecord back;
  std::string why;
  ASSERT_TRUE(TraceWriter::ParseLine(TraceWriter::FormatLine(9, r), frame, back, why));
  EXPECT_EQ(frame, 9);
  EXPECT_EQ(back.kind, "game");
  EXPECT_EQ(back.Text("_frame"), "5");
  EXPECT_EQ(back.Text("_kind"), "other");
}

TEST(TraceFormat, TextThatIsNotUtf8IsWrittenNotThrown) {
  TraceRecord r;
  r.kind = "log";
  // The bytes 0xff and 0xfe never occur in UTF-8. What replaces them is left open; the check below
  // asks only that the readable text after them survives.
  r.fields = {{"text", std::string("bad \xff\xfe bytes")}};
  std::string line;
  ASSERT_NO_THROW(line = TraceWriter::FormatLine(1, r));
  long long frame = 0;
  TraceRecord back;
  std::string why;
  ASSERT_TRUE(TraceWriter::ParseLine(line, frame, back, why)) << why;
  EXPECT_NE(back.Text("text").find("bytes"), std::string::npos);
}

TEST(TraceFile, AnAttachedWriterStampsLogEntriesAndRecordsWithTheFrame) {
  std::string dir = MakeTempDir("pelmora-trace-");
  std::string file = dir + "/trace.jsonl";
  {
    // The inner scope destroys the writer before the file is read. Finish isn't called here, so
    // the lines must reach the final name without it.
    TraceWriter w;
    std::string why;
    ASSERT_TRUE(w.Open(file, why)) << why;
    w.Attach();
    w.SetFrame(3);
    Debug::LogWarning("[Test] careful");
    w.SetFrame(4);
    Trace::Record(Http());
    // Records from another thread land whole.
    std::thread t([] {
      for (int i = 0; i < 50; ++i) Debug::Log("[Test] from a worker " + std::to_string(i));
    });
    // Joining before Detach matters: a worker still logging after it would lose lines and make the
    // count below vary.
    t.join();
    w.Detach();
    Debug::Log("[Test] after detach");
  }
  auto lines = ReadTrace(file);
  // One warning, one http record and 50 worker lines make 52; the entry logged after Detach must
  // not be among them.
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0].frame, 3);
  EXPECT_EQ(lines[0].record.kind, "log");
  EXPECT_EQ(lines[0].record.Text("level"), "warning");
  EXPECT_EQ(lines[0].record.Text("text"), "[Test] careful");
  EXPECT_EQ(lines[1].frame, 4);
  ExpectSameRecord(lines[1].record, Http());
  EXPECT_EQ(lines[51].record.Text("text"), "[Test] from a worker 49");
  std::filesystem::remove_all(dir);
}

TEST(TraceFile, MissingFoldersAreMadeAndAPathThatCannotBeAFolderIsRefusedByName) {
  const std::string dir = MakeTempDir("pelmora-trace-");
  {
    TraceWriter w;
    std::string why;
    EXPECT_TRUE(w.Open(dir + "/runs/today/trace.jsonl", why)) << why;
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/runs/today"));
    EXPECT_TRUE(w.Finish(why)) << why;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/runs/today/trace.jsonl"));

    // The temporary stream closes at the end of the statement, so a regular file named plain
    // exists before the next writer needs a folder there.
    std::ofstream(dir + "/plain") << "a file, not a folder";
    TraceWriter blocked;
    EXPECT_FALSE(blocked.Open(dir + "/plain/trace.jsonl", why));
    EXPECT_NE(why.find(dir + "/plain/trace.jsonl"), std::string::npos) << why;
  }
  std::filesystem::remove_all(dir);
}

TEST(TraceFile, IsWrittenWholeUnderItsNameOrNotAtAll) {
  const std::string dir = MakeTempDir("pelmora-trace-");
  const std::string file = dir + "/trace.jsonl";
  // Stands in for an older trace, written and closed before the writer opens the same name.
  std::ofstream(file) << "the trace of an earlier run\n";
  {
    TraceWriter w;
    std::string why;
    ASSERT_TRUE(w.Open(file, why)) << why;
    w.Write(Http());
    // While the run lasts the lines go to the partial file; the earlier trace stays whole.
    EXPECT_TRUE(std::filesystem::exists(file + ".partial"));
    EXPECT_EQ(ReadText(file), "the trace of an earlier run\n");
    EXPECT_TRUE(w.Finish(why)) << why;
  }
  EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
  ASSERT_EQ(ReadTrace(file).size(), 1u);

  // A full disk: every line fails, and the run hears of it.
  TraceWriter full;
  std::string why;
  // On Linux, /dev/full opens normally but fails writes for lack of space. Open therefore
  // succeeds, and the failure must be remembered until Finish returns it.
  ASSERT_TRUE(full.Open("/dev/full", why)) << why;
  full.Write(Http());
  EXPECT_FALSE(full.Finish(why));
  EXPECT_NE(why.find("/dev/full: could not be written in full"), std::string::npos) << why;
  EXPECT_EQ(full.linesWritten(), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pel::test
