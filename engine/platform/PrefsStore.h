#pragma once
// The SQLite connection behind Prefs: a service of the current Runtime, so each runtime (each
// test case) opens the prefs.sqlite of its own data folder. Created on first use by Prefs.
// Main thread only.
#include <optional>
#include <string>

#include "engine/core/Runtime.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pel {

class PrefsStore : public RuntimeService {
 public:
  // Opens <dataDir>/prefs.sqlite of Runtime::Current(); without a data folder, or when even a
  // fresh file cannot be made, the store lives in memory for this run (logged as an error).
  PrefsStore();
  ~PrefsStore() override;
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // The file in use; empty when the store is in memory.
  const std::string& path() const { return path_; }
  // True when what is set is kept on disk.
  bool persistent() const { return !path_.empty(); }

  // Each write is its own committed transaction; false (and an error log) when it failed.
  bool WriteInt(const std::string& key, long long value);
  bool WriteFloat(const std::string& key, double value);
  bool WriteText(const std::string& key, const std::string& value);
  bool Delete(const std::string& key);
  bool DeleteAll();

  // A value of the asked type, or nothing when the key is absent or holds another type.
  std::optional<long long> ReadInt(const std::string& key);
  std::optional<double> ReadFloat(const std::string& key);
  std::optional<std::string> ReadText(const std::string& key);
  bool Contains(const std::string& key);

 private:
  enum Stmt { kUpsert, kSelect, kRemove, kRemoveAll, kStmtCount };
  bool Open(const std::string& file, std::string& why, bool& corrupt);
  void Close();
  bool MoveAside(const std::string& file, const std::string& why);
  // Steps a bound statement to its end and resets it; false (logged) on an error.
  bool Finish(sqlite3_stmt* stmt, int rc, const std::string& key, const char* what);
  sqlite3_stmt* Select(const std::string& key);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmts_[kStmtCount] = {};
};

}  // namespace pel
