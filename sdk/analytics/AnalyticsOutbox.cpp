/*
 * Keeps unsent analytics records in SQLite until they are removed or moved to the dead letters.
 * The public methods only queue changes in ops_; Commit replays them in order through Apply inside
 * one transaction, trims the oldest rows over the cap and, only after COMMIT succeeds, updates the
 * counters and empties the queue. A failure rolls everything back and leaves the queue as it was
 * for the next Commit. seqOf_ maps record ids to row numbers and must mirror the table, because
 * Apply treats an id missing from it as a row that is gone.
 */
#include "sdk/analytics/AnalyticsOutbox.h"

#include <sqlite3.h>

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/PrefsStore.h"
#include "sdk/core/Log.h"

namespace {
// The preferences' own table and key column in the shared file.
constexpr const char* kDeletePref = "DELETE FROM prefs WHERE key = ?1";

// Owns one prepared statement for a single use and finalizes it at the end of its scope;
// statements run again and again go through Prepared instead. Check ok() before stepping: it is
// false for a null database or SQL that does not compile. Parameters are numbered from 1, columns
// from 0.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { ok_ = db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() const { return stmt_; }
  void Bind(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may go away before the step.
    sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void BindNull(int i) { sqlite3_bind_null(stmt_, i); }
  int Step() { return sqlite3_step(stmt_); }
  std::string Text(int col) const {
    // The text is fetched before its byte count, so that the count is that of the UTF-8 form. A
    // NULL column becomes an empty string, which is how a NULL ads_pos turns into the empty adsPos
    // of a complete record.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

// Gives the message of the latest call on the connection, so it must be read before another call
// replaces it.
std::string Why(sqlite3* db) { return db ? sqlite3_errmsg(db) : "no database"; }
}  // namespace

// Opens the database, brings its tables up to date and loads the row numbers and counts that the
// other methods rely on. If the file cannot be opened it falls back to a memory database, which
// makes persistent() false.
AnalyticsOutbox::AnalyticsOutbox() {
  // Opening the preferences first lets them check and, if need be, replace a damaged file.
  pel::Prefs::Save();
  const pel::PrefsStore& prefs = pel::Runtime::Current().Service<pel::PrefsStore>();
  std::string file = prefs.persistent() ? prefs.path() : std::string(":memory:");
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    Log::E("analytics outbox: cannot open " + file + " (" + Why(db_) + "); records are kept in memory for this run");
    // SQLite usually hands back a connection even when opening fails; it must be closed, and only
    // after Why has read its message.
    sqlite3_close(db_);
    db_ = nullptr;
    file = ":memory:";
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  }
  // A file another copy of the game is writing must not stall a frame: setting up waits a
  // little (once, at consent), every later write fails at once and is tried again.
  sqlite3_busy_timeout(db_, 200);
  persistent_ = file != ":memory:";
  if (persistent_) {
    Exec("PRAGMA journal_mode=WAL");
    // In WAL mode, FULL syncs the log at each commit, so a committed record survives a power loss.
    Exec("PRAGMA synchronous=FULL");
  } else {
    Log::W("analytics outbox: the preferences are in memory, so are unsent records");
  }
  // AUTOINCREMENT never gives a seq out twice, even after the newest rows are deleted, so ordering
  // by seq stays the order of creation.
  if (!Exec("CREATE TABLE IF NOT EXISTS analytics_outbox("
            "seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, name TEXT NOT NULL, uuid TEXT NOT NULL, "
            "body TEXT NOT NULL, ads_pos TEXT, attempts INTEGER NOT NULL DEFAULT 0)"))
    Log::E("analytics outbox: cannot create its table (" + Why(db_) + ")");
  // A file from before failed answers were counted has no attempts column yet.
  bool hasAttempts = false;
  {
    // CREATE TABLE IF NOT EXISTS leaves an older table as it is, so the column is looked for
    // separately. The block finalizes the query before ALTER TABLE runs.
    Statement cols(db_, "SELECT 1 FROM pragma_table_info('analytics_outbox') WHERE name = 'attempts'");
    hasAttempts = cols.ok() && cols.Step() == SQLITE_ROW;
  }
  if (!hasAttempts) Exec("ALTER TABLE analytics_outbox ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0");
  // Rows are found by seq (their rowid): an index on the random ids would touch a page of its
  // own for every record written.
  {
    Statement ids(db_, "SELECT seq, id FROM analytics_outbox");
    while (ids.ok() && ids.Step() == SQLITE_ROW) seqOf_.emplace(ids.Text(1), sqlite3_column_int64(ids.get(), 0));
  }
  if (!Exec("CREATE TABLE IF NOT EXISTS analytics_dead_letters("
            "seq INTEGER PRIMARY KEY, id TEXT NOT NULL, name TEXT NOT NULL, uuid TEXT NOT NULL, body TEXT NOT NULL, "
            "attempts INTEGER NOT NULL, status INTEGER NOT NULL, reason TEXT NOT NULL, moved_at INTEGER NOT NULL)"))
    Log::E("analytics outbox: cannot create its dead-letter table (" + Why(db_) + ")");
  sqlite3_busy_timeout(db_, 0);
  {
    Statement st(db_, "SELECT count(*) FROM analytics_outbox");
    if (st.ok() && st.Step() == SQLITE_ROW) count_ = sqlite3_column_int64(st.get(), 0);
  }
  Statement dead(db_, "SELECT count(*) FROM analytics_dead_letters");
  if (dead.ok() && dead.Step() == SQLITE_ROW) deadCount_ = sqlite3_column_int64(dead.get(), 0);
}

// Uses the cap of the latest Commit call, or none if there was no call. The cached statements are
// finalized first because sqlite3_close refuses to close a connection that still has some.
AnalyticsOutbox::~AnalyticsOutbox() {
  // A run that ends without a last frame (or a quit) still keeps what it made.
  std::vector<Row> dropped;
  Commit(lastMaxRecords_, dropped);
  for (auto& [sql, st] : stmts_) sqlite3_finalize(st);
  sqlite3_close(db_);
}

bool AnalyticsOutbox::Exec(const char* sql) {
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  sqlite3_free(err);
  return rc == SQLITE_OK;
}

// queuedAdds_ equals the number of Add changes in ops_: raised here, lowered by Remove and zeroed
// by Commit. Count() relies on it.
void AnalyticsOutbox::Add(Row row, const std::string& clearPrefKey) {
  Op op{Op::Add, std::move(row), clearPrefKey};
  ops_.push_back(std::move(op));
  ++queuedAdds_;
}

// For a stored row each call queues another update; they run in order, so the last body wins.
void AnalyticsOutbox::UpdateBody(const std::string& id, const std::string& body) {
  // The row still waiting to be written takes the new body itself.
  for (Op& op : ops_)
    if (op.kind == Op::Add && op.row.id == id) {
      op.row.body = body;
      return;
    }
  Op op{Op::Body, {}, {}};
  op.row.id = id;
  op.row.body = body;
  ops_.push_back(std::move(op));
}

// A row not yet written simply loses its position and is then inserted with NULL; a stored row
// gets an update.
void AnalyticsOutbox::Complete(const std::string& id) {
  for (Op& op : ops_)
    if (op.kind == Op::Add && op.row.id == id) {
      op.row.adsPos.clear();
      return;
    }
  Op op{Op::Complete, {}, {}};
  op.row.id = id;
  ops_.push_back(std::move(op));
}

// Not merged into a waiting Add: the queue runs in order, so the insert comes first and this
// update finds its row.
void AnalyticsOutbox::Attempted(const std::string& id, int attempts) {
  Op op{Op::Attempted, {}, {}};
  op.row.id = id;
  op.row.attempts = attempts;
  ops_.push_back(std::move(op));
}

void AnalyticsOutbox::Remove(const std::string& id) {
  // A row never written needs no delete: its queued changes go, the preference it clears
  // stays queued with a delete of its own.
  auto add = std::find_if(ops_.begin(), ops_.end(),
                          [&](const Op& op) { return op.kind == Op::Add && op.row.id == id; });
  if (add != ops_.end()) {
    // Copied before the erase, which invalidates the iterator.
    std::string clearKey = add->clearPrefKey;
    std::erase_if(ops_, [&](const Op& op) { return op.row.id == id; });
    --queuedAdds_;
    if (!clearKey.empty()) {
      Op op{Op::Remove, {}, clearKey};  // an id that matches no row
      ops_.push_back(std::move(op));
    }
    return;
  }
  Op op{Op::Remove, {}, {}};
  op.row.id = id;
  ops_.push_back(std::move(op));
}

// Only the id, attempts, status and reason are queued; the rest of the record is copied from its
// row when Commit runs, including body updates queued earlier.
void AnalyticsOutbox::MoveToDeadLetters(const std::string& id, int attempts, long status, const std::string& reason) {
  Op op{Op::Dead, {}, {}, status, reason};
  op.row.id = id;
  op.row.attempts = attempts;
  ops_.push_back(std::move(op));
}

// Looks only for a waiting Add; other queued changes to a stored row do not count.
bool AnalyticsOutbox::IsQueued(const std::string& id) const {
  return std::any_of(ops_.begin(), ops_.end(), [&](const Op& op) { return op.kind == Op::Add && op.row.id == id; });
}

// Returns a cached statement reset and with its bindings cleared, so nothing of the previous use
// remains. The key is the pointer, not the text, so SQL built at run time must not be passed. A
// failed prepare is not cached and is tried again on the next call.
sqlite3_stmt* AnalyticsOutbox::Prepared(const char* sql) {
  auto it = stmts_.find(sql);
  if (it != stmts_.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  stmts_.emplace(sql, st);
  return st;
}

namespace {
void BindText(sqlite3_stmt* st, int i, const std::string& s) {
  sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}
}  // namespace

// Writes one change inside the transaction Commit has opened. False makes Commit roll back
// everything, so a change whose row is gone returns true. The deltas reach count_ and deadCount_
// only after COMMIT.
bool AnalyticsOutbox::Apply(const Op& op, std::int64_t& countDelta, std::int64_t& deadDelta) {
  // Runs one cached statement with its bindings; true when it ran to its end.
  auto run = [&](const char* sql, auto&& bind) {
    sqlite3_stmt* st = Prepared(sql);
    if (!st) return false;
    bind(st);
    const bool done = sqlite3_step(st) == SQLITE_DONE;
    // Reset at once, so that no cached statement is still active when the transaction ends.
    sqlite3_reset(st);
    return done;
  };
  // Done before the row lookup, so the change Remove queues with an empty id still deletes its
  // preference. In a memory outbox Commit does this through Prefs instead.
  if (!op.clearPrefKey.empty() && persistent_ &&
      !run(kDeletePref, [&](sqlite3_stmt* st) { BindText(st, 1, op.clearPrefKey); }))
    return false;
  const std::string& id = op.row.id;
  // The row's seq: written in this transaction, earlier, or not at all (then nothing to do).
  std::int64_t seq = 0;
  if (op.kind != Op::Add && !id.empty() && !txGone_.count(id)) {
    if (auto found = seqOf_.find(id); found != seqOf_.end()) seq = found->second;
  }
  if (op.kind != Op::Add && seq == 0) return true;
  switch (op.kind) {
    case Op::Add:
      if (!run("INSERT INTO analytics_outbox(id, name, uuid, body, ads_pos, attempts) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
               [&](sqlite3_stmt* st) {
                 BindText(st, 1, id);
                 BindText(st, 2, op.row.name);
                 BindText(st, 3, op.row.uuid);
                 BindText(st, 4, op.row.body);
                 if (op.row.adsPos.empty()) sqlite3_bind_null(st, 5);
                 else BindText(st, 5, op.row.adsPos);
                 sqlite3_bind_int64(st, 6, op.row.attempts);
               }))
        return false;
      // seq is the table's rowid, so the last insert gives it. Later changes to this record in the
      // same transaction find it here, and a rollback takes it out again by way of txAdded_.
      seqOf_[id] = sqlite3_last_insert_rowid(db_);
      txAdded_.push_back(id);
      countDelta += 1;
      return true;
    case Op::Body:
      return run("UPDATE analytics_outbox SET body = ?1 WHERE seq = ?2", [&](sqlite3_stmt* st) {
        BindText(st, 1, op.row.body);
        sqlite3_bind_int64(st, 2, seq);
      });
    case Op::Complete:
      return run("UPDATE analytics_outbox SET ads_pos = NULL WHERE seq = ?1",
                 [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, seq); });
    case Op::Attempted:
      return run("UPDATE analytics_outbox SET attempts = ?1 WHERE seq = ?2", [&](sqlite3_stmt* st) {
        sqlite3_bind_int64(st, 1, op.row.attempts);
        sqlite3_bind_int64(st, 2, seq);
      });
    case Op::Remove:
      if (!run("DELETE FROM analytics_outbox WHERE seq = ?1",
               [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, seq); }))
        return false;
      countDelta -= sqlite3_changes(db_);
      // seqOf_ keeps the entry until COMMIT, since a rollback brings the row back; until then
      // txGone_ hides it from later changes.
      txGone_.insert(id);
      return true;
    case Op::Dead:
      // Copy and delete share the transaction, so a record is never in both tables or in neither.
      // The dead letter gets a new seq of its own, and moved_at is in Unix seconds.
      if (!run("INSERT INTO analytics_dead_letters(id, name, uuid, body, attempts, status, reason, moved_at) "
               "SELECT id, name, uuid, body, ?1, ?2, ?3, strftime('%s','now') FROM analytics_outbox WHERE seq = ?4",
               [&](sqlite3_stmt* st) {
                 sqlite3_bind_int64(st, 1, op.row.attempts);
                 sqlite3_bind_int64(st, 2, op.status);
                 BindText(st, 3, op.reason);
                 sqlite3_bind_int64(st, 4, seq);
               }))
        return false;
      deadDelta += sqlite3_changes(db_);
      if (!run("DELETE FROM analytics_outbox WHERE seq = ?1",
               [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, seq); }))
        return false;
      countDelta -= sqlite3_changes(db_);
      txGone_.insert(id);
      return true;
  }
  return false;
}

// With nothing queued it returns at once, so a lower cap takes effect only with the next change.
bool AnalyticsOutbox::Commit(int maxRecords, std::vector<Row>& dropped) {
  lastMaxRecords_ = maxRecords;
  if (ops_.empty()) return true;
  auto failed = [&](const std::string& where) {
    // Read before ROLLBACK, which would replace the message.
    const std::string why = Why(db_);
    Exec("ROLLBACK");
    for (const std::string& id : txAdded_) seqOf_.erase(id);
    // A busy file is another copy of the game writing: normal, and tried again soon.
    if (why != lastFailure_ && why.find("locked") == std::string::npos && why.find("busy") == std::string::npos)
      Log::E("analytics outbox: cannot " + where + " " + std::to_string(ops_.size()) + " change(s) (" + why +
             "); they are kept and written again later");
    lastFailure_ = why;
    return false;
  };
  txAdded_.clear();
  txGone_.clear();
  // IMMEDIATE takes the write lock up front, so a busy file fails here before any change has run.
  if (!Exec("BEGIN IMMEDIATE")) return failed("begin writing");
  std::int64_t countDelta = 0, deadDelta = 0;
  for (const Op& op : ops_)
    if (!Apply(op, countDelta, deadDelta)) return failed("write");
  std::vector<Row> over;
  // count_ does not yet include this transaction. With 98 rows stored, 5 added, 1 removed and a
  // cap of 100, the excess is 98 + 4 - 100 = 2 and the two oldest rows go.
  const std::int64_t excess = maxRecords > 0 ? count_ + countDelta - maxRecords : 0;
  if (excess > 0) {
    Statement old(db_, "SELECT seq, id, name, uuid FROM analytics_outbox ORDER BY seq LIMIT ?1");
    if (!old.ok()) return failed("trim");
    old.Bind(1, excess);
    while (old.Step() == SQLITE_ROW) {
      Row r;
      r.seq = sqlite3_column_int64(old.get(), 0);
      r.id = old.Text(1);
      r.name = old.Text(2);
      r.uuid = old.Text(3);
      over.push_back(std::move(r));
    }
    // Picks the same rows as the SELECT above: same order and limit, in the same transaction.
    Statement del(db_,
                  "DELETE FROM analytics_outbox WHERE seq IN (SELECT seq FROM analytics_outbox ORDER BY seq LIMIT ?1)");
    if (!del.ok()) return failed("trim");
    del.Bind(1, excess);
    if (del.Step() != SQLITE_DONE) return failed("trim");
    countDelta -= sqlite3_changes(db_);
  }
  if (!Exec("COMMIT")) return failed("commit");
  lastFailure_.clear();
  for (const std::string& id : txGone_) seqOf_.erase(id);
  for (const Row& r : over) seqOf_.erase(r.id);
  count_ += countDelta;
  deadCount_ += deadDelta;
  queuedAdds_ = 0;
  std::vector<std::string> clearedInMemory;
  // The preferences are not in this database then, so their keys are deleted through Prefs once
  // the rows are committed.
  if (!persistent_)
    for (const Op& op : ops_)
      if (!op.clearPrefKey.empty()) clearedInMemory.push_back(op.clearPrefKey);
  ops_.clear();
  for (const std::string& key : clearedInMemory) pel::Prefs::DeleteKey(key);
  // Handed over only after COMMIT, so a failed try reports no record as dropped. These rows carry
  // seq, id, name and uuid, but no body.
  for (Row& r : over) dropped.push_back(std::move(r));
  return true;
}

// Reads the table only, so changes still queued are not seen. The list is also empty when the
// query cannot be prepared.
std::vector<AnalyticsOutbox::Row> AnalyticsOutbox::All() {
  std::vector<Row> out;
  Statement st(db_, "SELECT seq, id, name, uuid, body, ads_pos, attempts FROM analytics_outbox ORDER BY seq");
  if (!st.ok()) return out;
  while (st.Step() == SQLITE_ROW) {
    Row r;
    r.seq = sqlite3_column_int64(st.get(), 0);
    r.id = st.Text(1);
    r.name = st.Text(2);
    r.uuid = st.Text(3);
    r.body = st.Text(4);
    r.adsPos = st.Text(5);
    r.attempts = sqlite3_column_int(st.get(), 6);
    out.push_back(std::move(r));
  }
  return out;
}

// Their seq is given on moving, so the order is that of the moves, not of the records' creation.
std::vector<AnalyticsOutbox::DeadLetter> AnalyticsOutbox::DeadLetters() {
  std::vector<DeadLetter> out;
  Statement st(db_, "SELECT id, name, uuid, body, attempts, status, reason FROM analytics_dead_letters ORDER BY seq");
  if (!st.ok()) return out;
  while (st.Step() == SQLITE_ROW) {
    DeadLetter d;
    d.id = st.Text(0);
    d.name = st.Text(1);
    d.uuid = st.Text(2);
    d.body = st.Text(3);
    d.attempts = sqlite3_column_int(st.get(), 4);
    d.status = static_cast<long>(sqlite3_column_int64(st.get(), 5));
    d.reason = st.Text(6);
    out.push_back(std::move(d));
  }
  return out;
}
