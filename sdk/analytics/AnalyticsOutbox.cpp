/*
 * Keeps unsent records as rows of an SQLite table and tracks their number in count_, so the cap
 * can be checked without a query. The constructor opens the database, falling back to memory,
 * creates the table and counts what is already there. Add then inserts a row, clears a preference
 * and trims the oldest rows in one transaction, and changes count_ only after the commit.
 * UpdateBody, Complete and Remove each run one statement, which SQLite commits by itself.
 */
#include "sdk/analytics/AnalyticsOutbox.h"

#include <sqlite3.h>

#include "engine/core/Runtime.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/PrefsStore.h"
#include "sdk/core/Log.h"

namespace {
// The preferences' own table and key column in the shared file.
constexpr const char* kDeletePref = "DELETE FROM prefs WHERE key = ?1";

// Owns one prepared statement and finalizes it when it goes out of scope. Copying is disabled
// because two owners would finalize the same handle. Check ok() before binding or stepping: it is
// false when there is no database or the SQL did not compile.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { ok_ = db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() const { return stmt_; }
  void Bind(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may change or go away before
    // Step.
    sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void BindNull(int i) { sqlite3_bind_null(stmt_, i); }
  int Step() { return sqlite3_step(stmt_); }
  std::string Text(int col) const {
    // A NULL column comes back as an empty string, which is how a cleared ads_pos reads as no
    // position.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

std::string Why(sqlite3* db) { return db ? sqlite3_errmsg(db) : "no database"; }
}  // namespace

AnalyticsOutbox::AnalyticsOutbox() {
  // Opening the preferences first lets them check and, if need be, replace a damaged file.
  pel::Prefs::Save();
  const pel::PrefsStore& prefs = pel::Runtime::Current().Service<pel::PrefsStore>();
  std::string file = prefs.persistent() ? prefs.path() : std::string(":memory:");
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    Log::E("analytics outbox: cannot open " + file + " (" + Why(db_) + "); records are kept in memory for this run");
    sqlite3_close(db_);
    db_ = nullptr;
    file = ":memory:";
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  }
  // Another connection may hold a lock on the file; statements then retry for up to 2000 ms before
  // failing as busy.
  sqlite3_busy_timeout(db_, 2000);
  persistent_ = file != ":memory:";
  if (persistent_) {
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=FULL");
  } else {
    Log::W("analytics outbox: the preferences are in memory, so are unsent records");
  }
  // AUTOINCREMENT starts at 1 and never reuses a number, even after its row is deleted, so seq 0
  // can mean not stored and a late Remove cannot hit a newer row.
  if (!Exec("CREATE TABLE IF NOT EXISTS analytics_outbox("
            "seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, name TEXT NOT NULL, uuid TEXT NOT NULL, "
            "body TEXT NOT NULL, ads_pos TEXT)"))
    Log::E("analytics outbox: cannot create its table (" + Why(db_) + ")");
  Statement st(db_, "SELECT count(*) FROM analytics_outbox");
  if (st.ok() && st.Step() == SQLITE_ROW) count_ = sqlite3_column_int64(st.get(), 0);
}

AnalyticsOutbox::~AnalyticsOutbox() { sqlite3_close(db_); }

bool AnalyticsOutbox::Exec(const char* sql) {
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  sqlite3_free(err);
  return rc == SQLITE_OK;
}

bool AnalyticsOutbox::Add(Row& row, int maxRecords, std::vector<Row>& dropped, const std::string& clearPrefKey) {
  // Takes the write lock up front, so waiting for another writer happens before anything has been
  // changed.
  if (!Exec("BEGIN IMMEDIATE")) {
    Log::E("analytics outbox: cannot store record " + row.name + " " + row.id + " (" + Why(db_) + ")");
    return false;
  }
  bool ok = true;
  {
    Statement ins(db_, "INSERT INTO analytics_outbox(id, name, uuid, body, ads_pos) VALUES(?1, ?2, ?3, ?4, ?5)");
    ok = ins.ok();
    if (ok) {
      ins.Bind(1, row.id);
      ins.Bind(2, row.name);
      ins.Bind(3, row.uuid);
      ins.Bind(4, row.body);
      if (row.adsPos.empty()) ins.BindNull(5);
      else ins.Bind(5, row.adsPos);
      ok = ins.Step() == SQLITE_DONE;
    }
  }
  if (ok) row.seq = sqlite3_last_insert_rowid(db_);
  // Where the preference is not in this file (the preferences are in memory), it is cleared
  // right after the commit instead.
  bool clearAfter = !clearPrefKey.empty() && !persistent_;
  // If the delete fails while running, the insert is rolled back with it; if it cannot even be
  // prepared, the record is kept and the key is cleared after the commit.
  if (ok && !clearPrefKey.empty() && persistent_) {
    Statement del(db_, kDeletePref);
    if (del.ok()) {
      del.Bind(1, clearPrefKey);
      ok = del.Step() == SQLITE_DONE;
    } else {
      Log::E("analytics outbox: cannot clear " + clearPrefKey + " with its record (" + Why(db_) +
             "); it is cleared on its own");
      clearAfter = true;
    }
  }
  std::vector<Row> over;
  // The new row counts too: with 10 rows and a cap of 8, 10 + 1 - 8 = 3 rows go and 8 remain. A
  // cap of 0 or less means no limit. With a positive cap the excess is at most count_, so the new
  // row, which has the highest seq, stays.
  const std::int64_t excess = ok && maxRecords > 0 ? count_ + 1 - maxRecords : 0;
  if (excess > 0) {
    Statement old(db_, "SELECT seq, id, name, uuid FROM analytics_outbox ORDER BY seq LIMIT ?1");
    ok = old.ok();
    if (ok) {
      old.Bind(1, excess);
      while (old.Step() == SQLITE_ROW) {
        Row r;
        r.seq = sqlite3_column_int64(old.get(), 0);
        r.id = old.Text(1);
        r.name = old.Text(2);
        r.uuid = old.Text(3);
        over.push_back(std::move(r));
      }
    }
    for (const Row& r : over) {
      if (!ok) break;
      Statement del(db_, "DELETE FROM analytics_outbox WHERE seq = ?1");
      ok = del.ok();
      if (ok) {
        del.Bind(1, r.seq);
        ok = del.Step() == SQLITE_DONE;
      }
    }
  }
  if (!ok || !Exec("COMMIT")) {
    Log::E("analytics outbox: cannot store record " + row.name + " " + row.id + " (" + Why(db_) + ")");
    Exec("ROLLBACK");
    row.seq = 0;
    return false;
  }
  // Reached only after the commit, so a rollback leaves count_ and dropped as they were.
  count_ += 1 - static_cast<std::int64_t>(over.size());
  if (clearAfter) pel::Prefs::DeleteKey(clearPrefKey);
  for (Row& r : over) dropped.push_back(std::move(r));
  return true;
}

bool AnalyticsOutbox::UpdateBody(std::int64_t seq, const std::string& body) {
  Statement st(db_, "UPDATE analytics_outbox SET body = ?1 WHERE seq = ?2");
  if (!st.ok()) return false;
  st.Bind(1, body);
  st.Bind(2, seq);
  return st.Step() == SQLITE_DONE;
}

bool AnalyticsOutbox::Complete(std::int64_t seq) {
  Statement st(db_, "UPDATE analytics_outbox SET ads_pos = NULL WHERE seq = ?1");
  if (!st.ok()) return false;
  st.Bind(1, seq);
  return st.Step() == SQLITE_DONE;
}

bool AnalyticsOutbox::Remove(std::int64_t seq) {
  Statement st(db_, "DELETE FROM analytics_outbox WHERE seq = ?1");
  if (!st.ok()) return false;
  st.Bind(1, seq);
  if (st.Step() != SQLITE_DONE) return false;
  // One row changed, or zero when the row was already gone, so removing twice does not count
  // twice.
  count_ -= sqlite3_changes(db_);
  return true;
}

std::vector<AnalyticsOutbox::Row> AnalyticsOutbox::All() {
  std::vector<Row> out;
  Statement st(db_, "SELECT seq, id, name, uuid, body, ads_pos FROM analytics_outbox ORDER BY seq");
  if (!st.ok()) return out;
  while (st.Step() == SQLITE_ROW) {
    Row r;
    r.seq = sqlite3_column_int64(st.get(), 0);
    r.id = st.Text(1);
    r.name = st.Text(2);
    r.uuid = st.Text(3);
    r.body = st.Text(4);
    r.adsPos = st.Text(5);
    out.push_back(std::move(r));
  }
  return out;
}

std::int64_t AnalyticsOutbox::Count() const { return count_; }
