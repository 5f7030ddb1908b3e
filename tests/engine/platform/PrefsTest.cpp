/*
 * Checks that preferences keep their values and types, and that they survive restarts, a killed
 * process, a locked file and a damaged one. Values go in through the static Prefs calls, which
 * work on the store of the current Runtime; ending that runtime closes the store, and a new one on
 * the same data folder reads the file again. A check after Restart() is therefore about the file,
 * and one before it may be about memory only. Some tests edit the SQLite file directly, either
 * with the runtime ended or on purpose alongside it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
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
  // Lists the damaged stores that were set aside. A write-ahead log moved along with its database
  // ends in "-wal" and is skipped, so one damaged store counts as one entry.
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
  // The smallest int, written as a subtraction because 2147483648 does not fit an int and so
  // cannot simply be negated.
  Prefs::SetInt("negative", -2147483647 - 1);
  Prefs::SetFloat("volume", 0.1f);
  Prefs::SetString("vantu_user_id", "5d41402abc4b2a76b9719d911017c592");
  Prefs::SetString("empty", "");
  Restart();
  EXPECT_EQ(Prefs::GetInt("game01"), 7);
  EXPECT_EQ(Prefs::GetInt("negative"), -2147483647 - 1);
  EXPECT_EQ(Prefs::GetFloat("volume"), 0.1f);  // a float comes back bit for bit
  EXPECT_EQ(Prefs::GetString("vantu_user_id"), "5d41402abc4b2a76b9719d911017c592");
  // An empty text is a stored value: the key exists, and the default is not given in its place.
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
  EXPECT_EQ(Prefs::GetInt("k", -1), 12) << "a text that is exactly an integer reads as one";
  // Only the integer read accepts a text; the float read of the same "12" falls back to its
  // default.
  EXPECT_EQ(Prefs::GetFloat("k", -1), -1);
  // One trailing space is enough to make the text no longer exactly an integer, so the default
  // comes back.
  Prefs::SetString("k", "12 ");
  EXPECT_EQ(Prefs::GetInt("k", -1), -1);
  // A later Set of another type replaces the value and its type.
  Prefs::SetInt("k", 3);
  EXPECT_EQ(Prefs::GetInt("k"), 3);
  EXPECT_EQ(Prefs::GetString("k", "none"), "none");
  Prefs::SetFloat("k", 1.5f);
  // A float is not rounded or cut to an integer: 1.5 reads as the default -1, not as 1.
  EXPECT_EQ(Prefs::GetInt("k", -1), -1);
  EXPECT_EQ(Prefs::GetFloat("k"), 1.5f);
}

TEST_F(PrefsTest, DeleteKeyRemovesOneKeyAndDeleteAllRemovesEveryKeyForGood) {
  Prefs::SetInt("a", 1);
  Prefs::SetInt("b", 2);
  Prefs::SetString("c", "3");
  Prefs::DeleteKey("a");
  // Deleting a key that does not exist must change nothing; "b" is checked right after.
  Prefs::DeleteKey("never-set");
  EXPECT_FALSE(Prefs::HasKey("a"));
  EXPECT_EQ(Prefs::GetInt("b"), 2);
  // Reads the file afresh, so a deletion made only in memory would bring "a" back here.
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
  // The length is given because the constructor taking only a pointer would stop at the NUL and
  // make this "a".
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
  // This row was there before the hostile key; had that text run as SQL, the table and this value
  // would be gone.
  EXPECT_EQ(Prefs::GetInt("keep"), 5);
}

TEST_F(PrefsTest, EachRuntimeUsesTheStoreOfItsOwnDataFolder) {
  Prefs::SetInt("game01", 4);
  // One runtime at a time: the fixture's ends before the second starts, and the second ends with
  // its block, before its folder is removed and the first folder is opened again.
  runtime_.reset();
  std::string other = MakeTempDir("pelmora-other-");
  {
    RuntimeOptions o = Options();
    o.dataDir = other;
    Runtime second(o);
    EXPECT_FALSE(Prefs::HasKey("game01"));
    // Uses the same key with another value, so a store shared between the folders would show as 9
    // instead of 4 at the end.
    Prefs::SetInt("game01", 9);
  }
  fs::remove_all(other);
  runtime_ = std::make_unique<Runtime>(Options());
  EXPECT_EQ(Prefs::GetInt("game01"), 4);
}

TEST_F(PrefsTest, AValueSetSurvivesTheProcessBeingKilled) {
  // Nothing here may open the store before the fork: the child's connection must be its own.
  int ready[2];
  // The pipe tells the parent when the child has finished its writes, so the kill cannot come too
  // early.
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    Prefs::SetInt("game01", 12);
    Prefs::SetString("vantu_user_id", "abc");
    Prefs::SetInt("game01", 13);
    char ok = 1;
    // Sent only after the last Set has returned, so whatever the parent finds missing was lost by
    // the store. On failure _exit leaves without running the parent's copied destructors or the
    // rest of the tests in the child.
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();  // killed here, with no chance to flush or close anything
  }
  // With the parent's copy of the write end closed, a child that dies early makes the read return
  // 0 and the test fail, instead of blocking forever.
  close(ready[1]);
  char got = 0;
  ASSERT_EQ(read(ready[0], &got, 1), 1);
  close(ready[0]);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Makes sure the child really died from the signal; a normal exit might have closed the store
  // and proved nothing.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  Restart();
  // The key was set to 12 and then to 13; the later value must be the one on disk.
  EXPECT_EQ(Prefs::GetInt("game01"), 13);
  EXPECT_EQ(Prefs::GetString("vantu_user_id"), "abc");
}

// Direct access to the file, as another program (or a second copy of the game) would have it.
class RawDb {
 public:
  // Opened without SQLITE_OPEN_CREATE, so a missing file is not created by looking at it.
  explicit RawDb(const fs::path& file) { sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
  ~RawDb() { sqlite3_close(db_); }
  // False on every error, a lock held by another connection included, since no busy time-out is
  // set here.
  bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  // The first column of the first row, as text; empty when there is none.
  std::string One(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
        sqlite3_column_text(s, 0))
      out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    // Runs on every path: finalizing a null statement, as after a failed prepare, does nothing.
    sqlite3_finalize(s);
    return out;
  }
  sqlite3* db_ = nullptr;
};

TEST_F(PrefsTest, AValueOfAnotherTypeIsReadAsAnIntegerWhenItIsOneAndIsOtherwiseLoggedOnce) {
  // Makes the store create its file and table, which the raw INSERT below relies on.
  Prefs::SetInt("seed", 1);
  Restart();
  runtime_.reset();  // the store is closed while another program edits the file
  {
    RawDb raw(File());
    // Puts in values that SetInt would not write: texts that are integers, a blob, a NULL, a
    // float, a text with a leading space, and a number beyond the int maximum of 2147483647.
    ASSERT_TRUE(
        raw.Exec("INSERT OR REPLACE INTO prefs VALUES('game01', '8'), ('negative', '-3'), "
                 "('blob', x'0102'), ('null', NULL), ('float', 2.5), ('spaced', ' 8'), ('big', '99999999999')"));
  }
  runtime_ = std::make_unique<Runtime>(Options());
  EXPECT_EQ(Prefs::GetInt("game01"), 8);
  EXPECT_EQ(Prefs::GetInt("negative"), -3);
  struct Mismatch {
    const char* key;
    const char* held;
  };
  // Each key is read twice but its message is counted once, so the second read must be silent. The
  // key itself still exists, although it has no integer to give.
  for (const Mismatch& m : {Mismatch{"blob", "a blob"}, Mismatch{"null", "NULL"}, Mismatch{"float", "a float"},
                            Mismatch{"spaced", "a text"}}) {
    SCOPED_TRACE(m.key);
    EXPECT_EQ(Prefs::GetInt(m.key, 77), 77);
    EXPECT_EQ(Prefs::GetInt(m.key, 77), 77);
    EXPECT_EQ(log_->Count(std::string("[Prefs] '") + m.key + "' holds " + m.held + ", not an integer"), 1);
    EXPECT_TRUE(Prefs::HasKey(m.key));
  }
  EXPECT_EQ(Prefs::GetInt("big", 5), 5) << "wider than an int";
  // Reading it as an integer did not rewrite the row; it is still the text "8".
  EXPECT_EQ(Prefs::GetString("game01"), "8");
  // A Set puts the key's own type back.
  Prefs::SetInt("blob", 4);
  EXPECT_EQ(Prefs::GetInt("blob"), 4);
}

TEST_F(PrefsTest, ADamagedFileWithOneBadPageKeepsEveryRowThatStillReads) {
  Prefs::SetInt("game01", 9);  // the first row, on the table's first leaf page
  Prefs::SetInt("ISPRIVACY", 0);
  // Around 60 KB of text, so that the table spreads over many pages and losing one leaves most
  // rows readable. Filler 1000 is 200 times 'a', which is checked again below.
  for (int i = 0; i < 300; ++i) Prefs::SetString("filler" + std::to_string(1000 + i), std::string(200, 'a' + i % 26));
  runtime_.reset();  // closed: every page is in the main file
  int badPage = 0, pageSize = 0, rowsOnBadPage = 0;
  {
    RawDb raw(File());
    // Another table sharing the file (as the analytics outbox does), its key its rowid.
    ASSERT_TRUE(raw.Exec("CREATE TABLE queue(seq INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL)"));
    ASSERT_TRUE(raw.Exec("CREATE INDEX queue_body ON queue(body)"));
    for (int i = 1; i <= 30; ++i)
      ASSERT_TRUE(raw.Exec("INSERT INTO queue(body) VALUES('record " + std::to_string(i) + "')"));
    pageSize = std::stoi(raw.One("PRAGMA page_size"));
    // The last leaf of the table holds the newest fillers only.
    badPage = std::stoi(raw.One("SELECT max(pageno) FROM dbstat WHERE name = 'prefs' AND pagetype = 'leaf'"));
    // On a leaf page each cell is one row, so this is the exact number of preferences about to be
    // lost.
    rowsOnBadPage = std::stoi(raw.One("SELECT ncell FROM dbstat WHERE pageno = " + std::to_string(badPage)));
  }
  // Page 1 holds the file header and the schema; damage there would be another case than one bad
  // leaf.
  ASSERT_GT(badPage, 2);
  ASSERT_GT(rowsOnBadPage, 0);
  {
    std::fstream f(File(), std::ios::in | std::ios::out | std::ios::binary);
    // Pages are numbered from 1, so page n begins at (n - 1) * pageSize: with pages of 4096 bytes,
    // page 5 begins at 16384.
    f.seekp(static_cast<std::streamoff>(badPage - 1) * pageSize);
    const std::string junk(static_cast<std::size_t>(pageSize), '\x77');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  runtime_ = std::make_unique<Runtime>(Options());
  EXPECT_EQ(Prefs::GetInt("game01"), 9);
  // The stored 0 differs from the default 1, so a lost row cannot pass for a saved one.
  EXPECT_EQ(Prefs::GetInt("ISPRIVACY", 1), 0);
  // 302 is the two integers plus 300 fillers. With 15 rows on the bad page, 287 preferences are
  // saved and the message speaks of 317 rows, the 30 of queue included.
  const int saved = 302 - rowsOnBadPage;
  EXPECT_TRUE(log_->Contains("[Prefs] saved " + std::to_string(saved + 30) +
                             " rows of the damaged store into the fresh one (" + std::to_string(saved) +
                             " preferences, 30 of queue); " + std::to_string(rowsOnBadPage) + " could not be read"));
  EXPECT_EQ(MovedAside().size(), 1u) << "the damaged copy is kept";
  // The saved rows are in the fresh file, not only in this run's memory.
  Restart();
  EXPECT_EQ(Prefs::GetInt("game01"), 9);
  EXPECT_EQ(Prefs::GetString("filler1000"), std::string(200, 'a'));
  runtime_.reset();
  RawDb fresh(File());
  EXPECT_EQ(fresh.One("SELECT group_concat(seq || ':' || body, ',') FROM (SELECT * FROM queue ORDER BY seq LIMIT 2)"),
            "1:record 1,2:record 2");
  EXPECT_EQ(fresh.One("SELECT count(*) FROM queue"), "30");
  // The other table's index has to be carried over too, not just its rows.
  EXPECT_EQ(fresh.One("SELECT count(*) FROM sqlite_master WHERE name = 'queue_body'"), "1");
  ASSERT_TRUE(fresh.Exec("INSERT INTO queue(body) VALUES('next')"));
  EXPECT_EQ(fresh.One("SELECT max(seq) FROM queue"), "31") << "numbering carries on";
}

TEST_F(PrefsTest, AFileBusyWithAnotherProcessNeverBlocksASaveAndGetsItOnceFree) {
  Prefs::SetInt("game01", 1);
  RawDb other(File());
  // IMMEDIATE takes the write lock at once, not at the first write, so the store's next save is
  // sure to meet it.
  ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));  // a second copy of the game mid-write
  ASSERT_TRUE(other.Exec("INSERT OR REPLACE INTO prefs VALUES('theirs', 1)"));
  auto& store = Runtime::Current().Service<PrefsStore>();
  Prefs::SetInt("game01", 5);
  EXPECT_EQ(store.pendingWrites(), 1u) << "kept, not dropped, and not waited for";
  EXPECT_EQ(Prefs::GetInt("game01"), 5) << "this run sees its own change";
  Frames(60);
  EXPECT_EQ(store.pendingWrites(), 1u) << "still locked";
  ASSERT_TRUE(other.Exec("COMMIT"));
  Frames(20);
  EXPECT_EQ(store.pendingWrites(), 0u);
  // Asked through the other connection, so the answer comes from the file and not from the store's
  // memory.
  EXPECT_EQ(other.One("SELECT value FROM prefs WHERE key = 'game01'"), "5");
  EXPECT_FALSE(log_->Contains("could not save")) << "a busy file is not a failure";
}

TEST_F(PrefsTest, AChangeStillPendingWhenTheRunEndsIsSavedThen) {
  Prefs::SetInt("game01", 1);
  {
    RawDb other(File());
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    Prefs::SetInt("game01", 6);
    ASSERT_EQ(Runtime::Current().Service<PrefsStore>().pendingWrites(), 1u);
    // The lock is released but no frame runs afterwards, so only the closing of the runtime is
    // left to write the pending change.
    ASSERT_TRUE(other.Exec("COMMIT"));
  }
  Restart();
  EXPECT_EQ(Prefs::GetInt("game01"), 6);
}

struct DamagedFile {
  const char* name;
  void (*make)(const fs::path& file);
};

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// store opens it.
void WriteBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// The length of 16 keeps the NUL that ends SQLite's magic text; with one more byte the file is 17
// bytes long, far short of the 100-byte header it announces. The directory is a path that exists
// but cannot be opened as a database.
const DamagedFile kDamaged[] = {
    {"garbage", [](const fs::path& f) { WriteBytes(f, std::string(4096, '\x5a') + "not a database"); }},
    {"truncated_header", [](const fs::path& f) { WriteBytes(f, std::string("SQLite format 3\0", 16) + "\x10"); }},
    {"directory", [](const fs::path& f) { fs::create_directory(f); }},
};

class PrefsDamagedFile : public PrefsTest, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(PrefsDamagedFile, IsMovedAsideWithAWarningNamingBothPathsAndAFreshStoreIsUsed) {
  // Has to come before the first Prefs call, which opens the store and would otherwise create a
  // good file.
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
  // Still one: the second run accepts the fresh file and moves nothing aside again.
  EXPECT_EQ(MovedAside().size(), 1u);
}

// Names each case after its damage. GoogleTest allows only letters, digits and underscores here,
// so new entries of kDamaged must keep to them.
INSTANTIATE_TEST_SUITE_P(Files, PrefsDamagedFile, ::testing::ValuesIn(kDamaged),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PrefsTest, TheMovedAsideFileKeepsItsBytes) {
  const std::string bytes = "this was never a database, but it is somebody's data";
  WriteBytes(File(), bytes);
  // Nothing has been set; Save() alone must open the store and so find the bad file.
  Prefs::Save();
  auto moved = MovedAside();
  ASSERT_EQ(moved.size(), 1u);
  std::ifstream in(moved[0], std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), bytes);
}

// Clears the data folder in the options, so the store has no place for a file and its values end
// with the runtime.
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
