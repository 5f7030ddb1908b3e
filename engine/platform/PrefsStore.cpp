#include "engine/platform/PrefsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "engine/core/Debug.h"

namespace pel {
namespace fs = std::filesystem;
namespace {

constexpr const char* kFileName = "prefs.sqlite";

bool IsCorruption(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB; }

long long UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PrefsStore::PrefsStore() {
  std::string file;
  if (const std::string& dir = Runtime::Current().dataDir(); !dir.empty()) file = (fs::path(dir) / kFileName).string();
  if (file.empty()) {
    Debug::LogWarning("[Prefs] the runtime has no data folder; preferences of this run are kept in memory only");
  } else {
    std::string why;
    bool corrupt = false;
    bool opened = Open(file, why, corrupt);
    // Only a file SQLite calls damaged is moved; a locked or unreadable one is left alone, since
    // moving it would lose whatever it holds.
    if (!opened && corrupt && MoveAside(file, why)) opened = Open(file, why, corrupt);
    if (opened) {
      path_ = file;
      return;
    }
    Debug::LogError("[Prefs] " + file + " cannot be used (" + why +
                    "); preferences of this run are kept in memory only");
  }
  std::string why;
  bool corrupt = false;
  if (!Open(":memory:", why, corrupt)) Debug::LogError("[Prefs] no in-memory store either: " + why);
}

PrefsStore::~PrefsStore() { Close(); }

void PrefsStore::Close() {
  for (auto*& s : stmts_) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool PrefsStore::Open(const std::string& file, std::string& why, bool& corrupt) {
  corrupt = false;
  std::error_code ec;
  if (file != ":memory:" && fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
    why = "not a regular file";
    corrupt = true;
    return false;
  }
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code, const std::string& what) {
    why = what + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    corrupt = IsCorruption(code);
    Close();
    return false;
  };
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_busy_timeout(db_, 2000);
  // WAL with a full sync: each committed Set is on disk before it returns, and a crash or a
  // kill mid-write leaves the previous state. Where WAL is unavailable the default rollback
  // journal with a full sync gives the same guarantee.
  rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK && IsCorruption(rc)) return fail(rc, "journal mode");
  rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "synchronous mode");
  rc = sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value)", nullptr, nullptr,
                    nullptr);
  if (rc != SQLITE_OK) return fail(rc, "create table");

  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "integrity check");
  rc = sqlite3_step(check);
  std::string verdict = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "";
  sqlite3_finalize(check);
  if (rc != SQLITE_ROW) return fail(rc, "integrity check");
  if (verdict != "ok") {
    why = "integrity check: " + verdict;
    corrupt = true;
    Close();
    return false;
  }

  // Keys and values are always bound parameters of these statements.
  static const char* const kSql[kStmtCount] = {
      "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      "SELECT value FROM prefs WHERE key = ?1",
      "DELETE FROM prefs WHERE key = ?1",
      "DELETE FROM prefs",
  };
  for (int i = 0; i < kStmtCount; ++i) {
    rc = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
    if (rc != SQLITE_OK) {
      // A database of another shape under our name: not ours to change, so set it aside.
      std::string what = sqlite3_errmsg(db_);
      Close();
      why = "unexpected schema: " + what;
      corrupt = true;
      return false;
    }
  }
  return true;
}

bool PrefsStore::MoveAside(const std::string& file, const std::string& why) {
  std::string base = file + ".corrupt-" + std::to_string(UnixNow());
  std::string dest = base;
  std::error_code ec;
  for (int n = 2; fs::exists(dest, ec); ++n) dest = base + "-" + std::to_string(n);
  fs::rename(file, dest, ec);
  if (ec) {
    Debug::LogError("[Prefs] " + file + " is damaged (" + why + ") and could not be moved to " + dest + ": " +
                    ec.message());
    return false;
  }
  // The journal files belong to the damaged database: they go with it, under the names SQLite
  // expects next to the moved file, so it can still be examined as it was.
  for (const char* suffix : {"-wal", "-journal"}) {
    if (fs::exists(file + suffix, ec)) fs::rename(file + suffix, dest + suffix, ec);
  }
  fs::remove(file + "-shm", ec);
  Debug::LogWarning("[Prefs] " + file + " is damaged (" + why + "); moved it to " + dest +
                    " and started a fresh store");
  return true;
}

bool PrefsStore::Finish(sqlite3_stmt* stmt, int rc, const std::string& key, const char* what) {
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (rc == SQLITE_DONE) return true;
  Debug::LogError(std::string("[Prefs] could not ") + what + (key.empty() ? "" : " '" + key + "'") + ": " +
                  sqlite3_errmsg(db_));
  return false;
}

bool PrefsStore::WriteInt(const std::string& key, long long value) {
  if (!db_) return false;
  sqlite3_stmt* s = stmts_[kUpsert];
  int rc = sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 2, value);
  return Finish(s, rc, key, "save");
}

bool PrefsStore::WriteFloat(const std::string& key, double value) {
  if (!db_) return false;
  sqlite3_stmt* s = stmts_[kUpsert];
  int rc = sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (rc == SQLITE_OK) rc = sqlite3_bind_double(s, 2, value);
  return Finish(s, rc, key, "save");
}

bool PrefsStore::WriteText(const std::string& key, const std::string& value) {
  if (!db_) return false;
  sqlite3_stmt* s = stmts_[kUpsert];
  int rc = sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (rc == SQLITE_OK) rc = sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  return Finish(s, rc, key, "save");
}

bool PrefsStore::Delete(const std::string& key) {
  if (!db_) return false;
  sqlite3_stmt* s = stmts_[kRemove];
  int rc = sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  return Finish(s, rc, key, "delete");
}

bool PrefsStore::DeleteAll() {
  if (!db_) return false;
  return Finish(stmts_[kRemoveAll], SQLITE_OK, "", "delete all preferences");
}

sqlite3_stmt* PrefsStore::Select(const std::string& key) {
  if (!db_) return nullptr;
  sqlite3_stmt* s = stmts_[kSelect];
  int rc = sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return s;
  if (rc != SQLITE_DONE) Debug::LogError("[Prefs] could not read '" + key + "': " + sqlite3_errmsg(db_));
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return nullptr;
}

namespace {
// Resets the select statement when a read is done with its row.
struct RowDone {
  sqlite3_stmt* s;
  ~RowDone() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
};
}  // namespace

std::optional<long long> PrefsStore::ReadInt(const std::string& key) {
  RowDone row{Select(key)};
  if (!row.s || sqlite3_column_type(row.s, 0) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(row.s, 0);
}

std::optional<double> PrefsStore::ReadFloat(const std::string& key) {
  RowDone row{Select(key)};
  if (!row.s || sqlite3_column_type(row.s, 0) != SQLITE_FLOAT) return std::nullopt;
  return sqlite3_column_double(row.s, 0);
}

std::optional<std::string> PrefsStore::ReadText(const std::string& key) {
  RowDone row{Select(key)};
  if (!row.s || sqlite3_column_type(row.s, 0) != SQLITE_TEXT) return std::nullopt;
  const unsigned char* text = sqlite3_column_text(row.s, 0);
  int bytes = sqlite3_column_bytes(row.s, 0);
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

bool PrefsStore::Contains(const std::string& key) {
  RowDone row{Select(key)};
  return row.s != nullptr;
}

}  // namespace pel
