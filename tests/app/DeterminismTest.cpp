// The game is replayable: two headless autoplay runs of the real program with the same seed and
// clock write the same trace, byte for byte, and the same pictures, over several levels. The
// play-time compliance flow is switched off (tests/resources/determinism): its registration
// page is a real loopback server on a free port with a fresh token, answered in real time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/EngineTest.h"
#include "support/Files.h"

namespace pel::test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the game in dir (relative output paths, so nothing in the trace names the folder).
int RunGame(const fs::path& dir) {
  fs::create_directories(dir);
  const std::string command = "cd " + Quoted(dir.string()) + " && " + Quoted(PEL_GAME_BINARY) +
                              " --headless --autoplay --frames 2400 --seed 3 --clock 1700000000 --resources " +
                              Quoted(std::string(PEL_TEST_RESOURCE_DIR) + "/determinism") +
                              " --trace trace.jsonl --screenshot 100:s0100.png --screenshot 650:s0650.png"
                              " --screenshot 1300:s1300.png --screenshot 2400:s2400.png > out.txt 2>&1";
  return std::system(command.c_str());
}

TEST(Determinism, TwoAutoplayRunsOverSeveralLevelsWriteTheSameTraceAndPictures) {
  const fs::path dir = MakeTempDir("pelmora-determinism-");
  ASSERT_EQ(RunGame(dir / "a"), 0) << ReadFile(dir / "a" / "out.txt");
  ASSERT_EQ(RunGame(dir / "b"), 0) << ReadFile(dir / "b" / "out.txt");

  const std::string trace = ReadFile(dir / "a" / "trace.jsonl");
  int completed = 0;
  for (std::size_t at = trace.find("completed after"); at != std::string::npos;
       at = trace.find("completed after", at + 1))
    ++completed;
  EXPECT_GE(completed, 4) << "the runs cover several levels";
  EXPECT_TRUE(trace == ReadFile(dir / "b" / "trace.jsonl")) << "the traces differ";
  for (const char* shot : {"s0100.png", "s0650.png", "s1300.png", "s2400.png"}) {
    const std::string a = ReadFile(dir / "a" / shot);
    EXPECT_GT(a.size(), 1000u) << shot;
    EXPECT_TRUE(a == ReadFile(dir / "b" / shot)) << shot << " differs";
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace pel::test
