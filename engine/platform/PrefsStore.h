#pragma once
// The SQLite file behind Prefs: a service of the current Runtime, so each runtime (each test
// case) opens the prefs.sqlite of its own data folder. Created on first use by Prefs.
// Main thread only.
//
// Every row is read into memory when the store opens, and reads are answered from there, so a
// read never waits on the file; what another connection commits to the file (the analytics
// outbox shares it) is read again before the next read. A write changes that copy at once and is committed to the file
// before it returns when it can be; a file busy with another process (a second copy of the game
// on the same folder), or a write that fails (disk full), keeps the change pending and retries
// it every few frames and once more when the runtime ends, so the frame loop never waits on a
// lock and no change is dropped while the game runs.
//
// Opening:
// - a folder (or file) that cannot be written: the file is read (progress, settings and
//   consent still count) and this run's changes are kept in memory only;
// - a file SQLite calls damaged: every row that still reads is copied into a fresh store, the
//   damaged file is moved aside (prefs.sqlite.corrupt-<unix time>), and the counts are logged;
// - no data folder, or no file that can be opened: the store lives in memory for this run.
// Each of these is logged, and the ones a player should know of are handed out once as notices.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pel {

class PrefsStore : public FrameSystem {
 public:
  // What the player should be told about the store, once per kind and run.
  struct Notice {
    enum class Kind { ReadOnly, SaveFailed };
    Kind kind;
    std::string detail;  // ReadOnly: the folder; SaveFailed: the reason
  };

  PrefsStore();
  ~PrefsStore() override;
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // The file read at open; empty when nothing was read from disk.
  const std::string& path() const { return path_; }
  // True when changes are written to the file (though perhaps pending for a moment).
  bool persistent() const { return db_ != nullptr; }
  // True when the file was read but this run's changes cannot be written to it.
  bool readOnly() const { return readOnly_; }
  // Changes waiting for the file (busy or failing); 0 when everything set is on disk.
  std::size_t pendingWrites() const { return pending_.size() + (pendingClear_ ? 1 : 0); }

  // True when the change is on disk when the call returns; false when it is pending, kept in
  // memory only, or failed (logged). The change is visible to reads at once in every case.
  bool WriteInt(const std::string& key, long long value);
  bool WriteFloat(const std::string& key, double value);
  bool WriteText(const std::string& key, const std::string& value);
  bool Delete(const std::string& key);
  bool DeleteAll();

  // A value of the asked type, or nothing when the key is absent or holds another type. A text
  // that is exactly an integer ("8") reads as that integer. Any other mismatch (a blob, NULL, a
  // float for an int) is logged once per key.
  std::optional<long long> ReadInt(const std::string& key);
  std::optional<double> ReadFloat(const std::string& key);
  std::optional<std::string> ReadText(const std::string& key);
  bool Contains(const std::string& key);

  // Commits pending changes, waiting up to waitMs for a busy file. True when none is left.
  bool Flush(int waitMs = 0);
  // The next notice the player has not been given; each kind comes once per run.
  std::optional<Notice> TakeNotice();

  // For tests that need a real failing write: the open connection, null when there is none.
  sqlite3* connection() const { return db_; }

  // Retries pending changes every few frames.
  void SampleInput() override;

  // One stored value as SQLite holds it.
  struct Value {
    int type = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    long long i = 0;
    double f = 0;
    std::string bytes;
  };
  using Rows = std::map<std::string, Value>;

 private:
  enum Stmt { kUpsert, kRemove, kRemoveAll, kDataVersion, kStmtCount };

  bool Open(const std::string& file, std::string& why, bool& corrupt);
  void Close();
  bool LoadRows(std::string& why);
  // Reads the rows again when another connection has committed to the file since.
  void Refresh();
  void OpenReadOnly(const std::string& dir, const std::string& file, const std::string& why);
  bool MoveAside(const std::string& file, const std::string& why);
  bool Change(const std::string& key, std::optional<Value> value);
  bool CommitPending();
  void Warn(const std::string& key, const Value& v, const char* wanted);
  void AddNotice(Notice::Kind kind, std::string detail);

  std::string path_;
  bool readOnly_ = false;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmts_[kStmtCount] = {};
  Rows rows_;
  std::map<std::string, std::optional<Value>> pending_;  // nothing: deleted
  bool pendingClear_ = false;                            // a DeleteAll before pending_
  long long framesToRetry_ = 0;
  long long dataVersion_ = -1;
  bool failureLogged_ = false;
  std::map<std::string, bool> mismatchLogged_;
  std::vector<Notice> notices_;
  bool toldReadOnly_ = false;
  bool toldSaveFailed_ = false;
};

}  // namespace pel
