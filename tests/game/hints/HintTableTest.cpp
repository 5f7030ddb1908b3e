// The stage hint and main block tables: reading the JSON resource, lookups by stage key,
// and writing the table back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "game/hints/MainBlock.h"
#include "game/hints/StageHint.h"
#include "support/EngineTest.h"
#include "support/Files.h"

namespace pel::test {
namespace {
namespace fs = std::filesystem;

// Resources come only from a folder of this case, so a table can be missing or broken.
class HintTables : public EngineTest {
 protected:
  // resDir_ has to name a real folder before the base set-up, because Options() hands it to the
  // runtime as its resource folder.
  void SetUp() override {
    resDir_ = MakeTempDir("pelmora-hint-res-");
    EngineTest::SetUp();
  }
  // The base goes down first, so the runtime is finished with the folder before it is deleted. The
  // error_code form of remove_all does not throw, so a failed clean-up does not fail the test.
  void TearDown() override {
    EngineTest::TearDown();
    std::error_code ec;
    fs::remove_all(resDir_, ec);
  }
  // Assigning the list, rather than adding to it, drops the roots of the base class. A table can
  // then come from nowhere but resDir_.
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.resourceRoots = {resDir_};
    return o;
  }
  // The path is given as the tables name it, without extension: "Vantu/Hint/StageHint" becomes
  // Vantu/Hint/StageHint.json under resDir_.
  void PutResource(const std::string& path, const std::string& text) {
    WriteFile(fs::path(resDir_) / (path + ".json"), text);
  }
  std::string resDir_;
};

// The two entries differ in key and in number of paths (two and one), so a mix-up between them
// shows in the checks.
constexpr const char* kTwoStages = R"({
  "configs": {
    "0": {"stageId": "0", "prefabPathList": ["Hints/L1_a", "Hints/L1_b"]},
    "1": {"stageId": "1", "prefabPathList": ["Hints/L2_a"]}
  }
})";

TEST_F(HintTables, StageHintLoadsEntriesByZeroBasedKeyInOrder) {
  PutResource("Vantu/Hint/StageHint", kTwoStages);
  auto table = StageHint::Load();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->configs.size(), 2u);
  const StageHintConfig* first = table->GetConfig("0");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->stageId, "0");
  EXPECT_EQ(first->prefabPathList, (std::vector<std::string>{"Hints/L1_a", "Hints/L1_b"}));
  ASSERT_NE(table->GetConfig("1"), nullptr);
  EXPECT_EQ(table->GetConfig("1")->prefabPathList, std::vector<std::string>{"Hints/L2_a"});
  // Keys are zero-based, so two entries end at "1". A key that is absent, or empty, gives a null
  // pointer, and the check on the log below shows that such a lookup is no error.
  EXPECT_EQ(table->GetConfig("2"), nullptr);
  EXPECT_EQ(table->GetConfig(""), nullptr);
  EXPECT_EQ(log_->CountLevel(LogLevel::Error), 0);
}

TEST_F(HintTables, MainBlockReadsItsOwnPathAndNotTheStageHints) {
  PutResource("Vantu/Hint/StageHint", kTwoStages);
  PutResource("Vantu/Main/MainBlock",
              R"({"configs": {"0": {"stageId": "0", "prefabPathList": ["Blocks/A", "Blocks/B", "Blocks/C"]}}})");
  EXPECT_EQ(MainBlock::FilePath(), "Vantu/Main/MainBlock");
  EXPECT_EQ(StageHint::FilePath(), "Vantu/Hint/StageHint");
  auto blocks = MainBlock::Load();
  // The hint table has two paths under "0" and also an entry "1". Three paths and no "1" therefore
  // prove that the block file was read.
  ASSERT_NE(blocks->GetConfig("0"), nullptr);
  EXPECT_EQ(blocks->GetConfig("0")->prefabPathList.size(), 3u);
  EXPECT_EQ(blocks->GetConfig("1"), nullptr);
}

TEST_F(HintTables, LookupUsesTheTableKeyNotTheStageIdField) {
  // Key and stageId differ on purpose here: the entry is found under "3", its field still says
  // "7", and "7" finds nothing. The empty path list is valid and keeps its entry.
  PutResource("Vantu/Hint/StageHint", R"({"configs": {"3": {"stageId": "7", "prefabPathList": []}}})");
  auto table = StageHint::Load();
  ASSERT_NE(table->GetConfig("3"), nullptr);
  EXPECT_EQ(table->GetConfig("3")->stageId, "7");
  EXPECT_TRUE(table->GetConfig("3")->prefabPathList.empty());
  EXPECT_EQ(table->GetConfig("7"), nullptr);
}

// Every broken or missing table is reported with its path and gives an empty table.
TEST_F(HintTables, AMissingOrMalformedTableIsLoggedAndLoadsEmpty) {
  struct Case {
    const char* what;
    const char* text;  // null: no file
    const char* logFragment;
  };
  // The unfinished JSON text is 18 characters long, so its error is reported at column 19, just
  // past the end. In the path list case "Hints/A" is index 0 and the number 4 is index 1, hence
  // "[1]" in the message.
  const Case cases[] = {
      {"missing file", nullptr, "missing"},
      {"not JSON", "{\"configs\": {\"0\": ", "at column 19: syntax error"},
      {"top level is an array", "[1, 2]", "expected an object"},
      {"configs is a list", R"({"configs": [1]})", "\"configs\" must be an object"},
      {"entry is a string", R"({"configs": {"0": "Hints/A"}})", "expected an object"},
      {"path list is a string", R"({"configs": {"0": {"prefabPathList": "Hints/A"}}})", "must be an array"},
      {"a path is a number", R"({"configs": {"0": {"prefabPathList": ["Hints/A", 4]}}})", "[1] must be a string"},
      {"stageId is a number", R"({"configs": {"0": {"stageId": 0}}})", "\"stageId\" must be a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // Takes away the file of the case before, or the missing file case would depend on its place
    // in the list.
    fs::remove(fs::path(resDir_) / "Vantu/Hint/StageHint.json", ec);
    if (c.text) PutResource("Vantu/Hint/StageHint", c.text);
    // Clearing here makes the count of one error below belong to this case alone.
    log_->Clear();
    auto table = StageHint::Load();
    ASSERT_NE(table, nullptr);
    // Loading is all or nothing: one bad path after a good one still leaves no entry. The table
    // itself is not null, so a caller can look up keys after a failed load.
    EXPECT_TRUE(table->configs.empty());
    EXPECT_EQ(table->GetConfig("0"), nullptr);
    EXPECT_EQ(log_->CountLevel(LogLevel::Error), 1);
    EXPECT_TRUE(log_->Contains("Vantu/Hint/StageHint.json"));
    EXPECT_TRUE(log_->Contains(c.logFragment)) << "log lacks: " << c.logFragment;
  }
}

TEST_F(HintTables, AnEmptyConfigsObjectIsAnEmptyTableWithoutComplaint) {
  PutResource("Vantu/Hint/StageHint", R"({"configs": {}})");
  auto table = StageHint::Load();
  EXPECT_TRUE(table->configs.empty());
  EXPECT_EQ(table->GetConfig("0"), nullptr);
  EXPECT_EQ(log_->CountLevel(LogLevel::Error), 0);
}

TEST_F(HintTables, SetConfigInsertsOrReplacesWithoutWriting) {
  auto table = std::make_shared<StageHint>();
  table->SetConfig("4", {"4", {"Hints/A"}});
  // The second call replaces the whole entry instead of adding its paths to the first, so
  // "Hints/A" is gone and the size stays 1.
  table->SetConfig("4", {"4", {"Hints/B", "Hints/C"}});
  ASSERT_NE(table->GetConfig("4"), nullptr);
  EXPECT_EQ(table->GetConfig("4")->prefabPathList, (std::vector<std::string>{"Hints/B", "Hints/C"}));
  EXPECT_EQ(table->configs.size(), 1u);
}

// Saving writes to the table's path under the working directory; a case runs in a folder of
// its own so that nothing lands in the build tree.
class HintTableSaving : public HintTables {
 protected:
  // The old folder is remembered before the switch. The working directory belongs to the whole
  // process, so it has to be put back for the tests that follow.
  void SetUp() override {
    HintTables::SetUp();
    workDir_ = MakeTempDir("pelmora-hint-cwd-");
    oldDir_ = fs::current_path();
    fs::current_path(workDir_);
  }
  // Undoes SetUp in reverse: the process leaves workDir_ before the folder is deleted, and the
  // base goes last.
  void TearDown() override {
    fs::current_path(oldDir_);
    std::error_code ec;
    fs::remove_all(workDir_, ec);
    HintTables::TearDown();
  }
  std::string workDir_;
  fs::path oldDir_;
};

TEST_F(HintTableSaving, DestoryConfigRemovesTheEntryAndWritesTheTable) {
  PutResource("Vantu/Hint/StageHint", kTwoStages);
  auto table = StageHint::Load();
  // No Save() is called here; DestoryConfig writes the file itself.
  table->DestoryConfig("0");
  EXPECT_EQ(table->GetConfig("0"), nullptr);
  const fs::path saved = fs::path(workDir_) / "Vantu/Hint/StageHint.json";
  ASSERT_TRUE(fs::is_regular_file(saved));
  // The saved text is parsed directly because Load() would look in resDir_, where the file with
  // both entries still stands.
  StageHint reread;
  ASSERT_TRUE(reread.ReadJsonText(ReadFile(saved), saved.string()));
  EXPECT_EQ(reread.configs.size(), 1u);
  EXPECT_EQ(reread.GetConfig("0"), nullptr);
  ASSERT_NE(reread.GetConfig("1"), nullptr);
  EXPECT_EQ(*reread.GetConfig("1"), *table->GetConfig("1"));
  // Nothing is left beside it from the write.
  int files = 0;
  // The cast to void keeps the compiler from warning about the unused loop variable.
  for (auto& e : fs::directory_iterator(saved.parent_path())) (void)e, ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(HintTableSaving, DestoryConfigOfAnAbsentKeyStillRewritesTheFile) {
  const fs::path saved = fs::path(workDir_) / "Vantu/Main/MainBlock.json";
  WriteFile(saved, "stale content");
  MainBlock table;
  table.SetConfig("0", {"0", {"Blocks/A"}});
  table.DestoryConfig("42");
  MainBlock reread;
  // "stale content" is not JSON, so a successful parse shows that the file was replaced although
  // key "42" removed nothing.
  ASSERT_TRUE(reread.ReadJsonText(ReadFile(saved), saved.string()));
  ASSERT_NE(reread.GetConfig("0"), nullptr);
  EXPECT_EQ(reread.GetConfig("0")->prefabPathList, std::vector<std::string>{"Blocks/A"});
}

TEST_F(HintTableSaving, SavedKeysAreInNumericOrderAndReadBackAlike) {
  StageHint table;
  // Inserted out of order, and with "10" because plain string order would put it before "2".
  for (int k : {10, 2, 0, 1}) table.SetConfig(std::to_string(k), {std::to_string(k), {"Hints/" + std::to_string(k)}});
  ASSERT_TRUE(table.Save());
  const std::string text = ReadFile(fs::path(workDir_) / "Vantu/Hint/StageHint.json");
  // The quotes are part of the search, so "1" is not found inside "10". Key and stageId are equal,
  // so either match lies in the same entry.
  EXPECT_LT(text.find("\"0\""), text.find("\"1\""));
  EXPECT_LT(text.find("\"1\""), text.find("\"2\""));
  EXPECT_LT(text.find("\"2\""), text.find("\"10\""));
  StageHint reread;
  ASSERT_TRUE(reread.ReadJsonText(text, "saved"));
  EXPECT_EQ(reread.configs, table.configs);
}

TEST_F(HintTableSaving, WhatSaveWritesIsWhatLoadReads) {
  StageHint table;
  table.SetConfig("0", {"0", {"Hints/A"}});
  table.SetConfig("3", {"3", {"Hints/B", "Hints/C"}});
  ASSERT_TRUE(table.Save());
  // The working directory as the resource folder, as an authoring run has it.
  runtime_.reset();
  RuntimeOptions o = Options();
  o.resourceRoots = {workDir_};
  runtime_ = std::make_unique<Runtime>(o);
  auto loaded = StageHint::Load();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->configs, table.configs);
}

TEST_F(HintTableSaving, AFolderThatCannotBeMadeIsReportedNotFatal) {
  // A plain file where the folder should be.
  WriteFile(fs::path(workDir_) / "Vantu", "not a folder");
  StageHint table;
  table.SetConfig("0", {"0", {}});
  EXPECT_FALSE(table.Save());
  EXPECT_TRUE(log_->Contains("[Hint] cannot"));
}

}  // namespace
}  // namespace pel::test
