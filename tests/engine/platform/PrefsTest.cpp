#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/Prefs.h"
#include "engine/platform/PrefsStore.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {
namespace fs = std::filesystem;

class PrefsTest : public EngineTest {
 protected:
  std::string ResourceArea() override { return "platform"; }
  fs::path File() const { return fs::path(dataDir_) / "prefs.sqlite"; }
  std::vector<fs::path> MovedAside() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dataDir_))
      if (e.path().filename().string().starts_with("prefs.sqlite.corrupt-") &&
          !e.path().filename().string().ends_with("-wal"))
        out.push_back(e.path());
    return out;
  }
};

TEST_F(PrefsTest, ValuesOfEachTypeComeBackAfterARestart) {
  Prefs::SetInt("game01", 7);
  Prefs::SetInt("negative", -2147483647 - 1);
  Prefs::SetFloat("volume", 0.1f);
  Prefs::SetString("vantu_user_id", "5d41402abc4b2a76b9719d911017c592");
  Prefs::SetString("empty", "");
  Restart();
  EXPECT_EQ(Prefs::GetInt("game01"), 7);
  EXPECT_EQ(Prefs::GetInt("negative"), -2147483647 - 1);
  EXPECT_EQ(Prefs::GetFloat("volume"), 0.1f);  // a float comes back bit for bit
  EXPECT_EQ(Prefs::GetString("vantu_user_id"), "5d41402abc4b2a76b9719d911017c592");
  EXPECT_TRUE(Prefs::HasKey("empty"));
  EXPECT_EQ(Prefs::GetString("empty", "default"), "");
  EXPECT_TRUE(Runtime::Current().Service<PrefsStore>().persistent());
  EXPECT_EQ(Runtime::Current().Service<PrefsStore>().path(), File().string());
}

TEST_F(PrefsTest, MissingKeysAndKeysOfAnotherTypeReadAsTheDefault) {
  EXPECT_EQ(Prefs::GetInt("ISPRIVACY", 1), 1);
  EXPECT_EQ(Prefs::GetFloat("nothing", 2.5f), 2.5f);
  EXPECT_EQ(Prefs::GetString("nothing", "x"), "x");
  EXPECT_FALSE(Prefs::HasKey("ISPRIVACY"));

  Prefs::SetString("k", "12");
  EXPECT_EQ(Prefs::GetInt("k", -1), -1);
  EXPECT_EQ(Prefs::GetFloat("k", -1), -1);
  // A later Set of another type replaces the value and its type.
  Prefs::SetInt("k", 3);
  EXPECT_EQ(Prefs::GetInt("k"), 3);
  EXPECT_EQ(Prefs::GetString("k", "none"), "none");
  Prefs::SetFloat("k", 1.5f);
  EXPECT_EQ(Prefs::GetInt("k", -1), -1);
  EXPECT_EQ(Prefs::GetFloat("k"), 1.5f);
}

TEST_F(PrefsTest, DeleteKeyRemovesOneKeyAndDeleteAllRemovesEveryKeyForGood) {
  Prefs::SetInt("a", 1);
  Prefs::SetInt("b", 2);
  Prefs::SetString("c", "3");
  Prefs::DeleteKey("a");
  Prefs::DeleteKey("never-set");
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_EQ(Prefs::GetInt("b"), 2);
  Restart();
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_TRUE(Prefs::HasKey("b"));
  Prefs::DeleteAll();
  Restart();
  EXPECT_FALSE(Prefs::HasKey("b"));
  EXPECT_FALSE(Prefs::HasKey("c"));
  Prefs::SetInt("after", 1);  // the store still works after being emptied
  EXPECT_EQ(Prefs::GetInt("after"), 1);
}

TEST_F(PrefsTest, KeysAndValuesAreStoredAsTheyAreWhateverTheyHold) {
  const std::string nasty = "x'); DROP TABLE prefs; --";
  const std::string withNul("a\0b", 3);
  Prefs::SetInt("keep", 5);
  Prefs::SetString(nasty, nasty);
  Prefs::SetString("quote\"s", "游戏温馨提示");
  Prefs::SetString(withNul, withNul);
  Restart();
  EXPECT_EQ(Prefs::GetString(nasty), nasty);
  EXPECT_EQ(Prefs::GetString("quote\"s"), "游戏温馨提示");
  EXPECT_EQ(Prefs::GetString(withNul), withNul);
  EXPECT_FALSE(Prefs::HasKey("a"));  // the key is all three bytes, not cut at the NUL
  EXPECT_EQ(Prefs::GetInt("keep"), 5);
}

TEST_F(PrefsTest, EachRuntimeUsesTheStoreOfItsOwnDataFolder) {
  Prefs::SetInt("game01", 4);
  runtime_.reset();
  std::string other = MakeTempDir("pelmora-other-");
  {
    RuntimeOptions o = Options();
    o.dataDir = other;
    Runtime second(o);
    EXPECT_FALSE(Prefs::HasKey("game01"));
    Prefs::SetInt("game01", 9);
  }
  fs::remove_all(other);
  runtime_ = std::make_unique<Runtime>(Options());
  EXPECT_EQ(Prefs::GetInt("game01"), 4);
}

TEST_F(PrefsTest, AValueSetSurvivesTheProcessBeingKilled) {
  // Nothing here may open the store before the fork: the child's connection must be its own.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    Prefs::SetInt("game01", 12);
    Prefs::SetString("vantu_user_id", "abc");
    Prefs::SetInt("game01", 13);
    char ok = 1;
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();  // killed here, with no chance to flush or close anything
  }
  close(ready[1]);
  char got = 0;
  ASSERT_EQ(read(ready[0], &got, 1), 1);
  close(ready[0]);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  Restart();
  EXPECT_EQ(Prefs::GetInt("game01"), 13);
  EXPECT_EQ(Prefs::GetString("vantu_user_id"), "abc");
}

struct DamagedFile {
  const char* name;
  void (*make)(const fs::path& file);
};

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

const DamagedFile kDamaged[] = {
    {"garbage", [](const fs::path& f) { WriteBytes(f, std::string(4096, '\x5a') + "not a database"); }},
    {"truncated_header", [](const fs::path& f) { WriteBytes(f, std::string("SQLite format 3\0", 16) + "\x10"); }},
    {"directory", [](const fs::path& f) { fs::create_directory(f); }},
};

class PrefsDamagedFile : public PrefsTest, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(PrefsDamagedFile, IsMovedAsideWithAWarningNamingBothPathsAndAFreshStoreIsUsed) {
  GetParam().make(File());
  Prefs::SetInt("game01", 3);  // first use opens the store
  EXPECT_EQ(Prefs::GetInt("game01"), 3);

  auto moved = MovedAside();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(fs::exists(File()));
  bool warned = false;
  for (auto& e : log_->Entries())
    if (e.level == LogLevel::Warning && e.text.find(File().string()) != std::string::npos &&
        e.text.find(moved[0].string()) != std::string::npos)
      warned = true;
  EXPECT_TRUE(warned) << "no warning names " << File() << " and " << moved[0];

  // The fresh store is the real file, kept across runs.
  Restart();
  EXPECT_EQ(Prefs::GetInt("game01"), 3);
  EXPECT_EQ(MovedAside().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsDamagedFile, ::testing::ValuesIn(kDamaged),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PrefsTest, TheMovedAsideFileKeepsItsBytes) {
  const std::string bytes = "this was never a database, but it is somebody's data";
  WriteBytes(File(), bytes);
  Prefs::Save();
  auto moved = MovedAside();
  ASSERT_EQ(moved.size(), 1u);
  std::ifstream in(moved[0], std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), bytes);
}

class PrefsWithoutDataFolder : public EngineTest {
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.dataDir.clear();
    return o;
  }
};

TEST_F(PrefsWithoutDataFolder, KeepsValuesInMemoryForTheRunAndSaysSo) {
  Prefs::SetInt("game01", 2);
  EXPECT_EQ(Prefs::GetInt("game01"), 2);
  EXPECT_FALSE(Runtime::Current().Service<PrefsStore>().persistent());
  EXPECT_TRUE(log_->Contains("[Prefs] the runtime has no data folder"));
  Restart();
  EXPECT_FALSE(Prefs::HasKey("game01"));
}

}  // namespace
}  // namespace pel::test
