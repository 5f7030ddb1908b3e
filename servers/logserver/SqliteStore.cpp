#include "servers/logserver/SqliteStore.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <set>
#include <thread>

#include "servers/logserver/Clock.h"

namespace pel::logserver {

namespace {

// Two reports read at once and the others wait their turn: eight at once took eight cores and
// slowed the records beside them by up to a fifth, two never did.
constexpr int kReaders = 2;

// Each step brings the schema from the previous version to the next; a server that starts on
// an older file applies the steps it lacks, in one transaction.
const std::array<const char*, 4> kMigrations = {
    "CREATE TABLE records ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " project TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " uuid TEXT NOT NULL,"
    " record_id TEXT UNIQUE,"
    " received_at INTEGER NOT NULL,"
    " body TEXT NOT NULL);"
    "CREATE INDEX records_project_time ON records(project, received_at);"
    "CREATE INDEX records_project_uuid ON records(project, uuid, received_at);",
    // Reports count a record on the day it was made, which the client now says.
    "ALTER TABLE records ADD COLUMN dated_at INTEGER NOT NULL DEFAULT 0;"
    "UPDATE records SET dated_at = received_at;"
    "DROP INDEX records_project_time;"
    "DROP INDEX records_project_uuid;"
    "CREATE INDEX records_by_day ON records(project, dated_at);"
    "CREATE INDEX records_by_player ON records(project, uuid, dated_at);",
    // The reports' per-day digests, what makes them stale, and each player's first day.
    "DROP INDEX records_by_player;"
    "CREATE TABLE day_marks (project TEXT NOT NULL, day INTEGER NOT NULL, mark INTEGER NOT NULL,"
    " PRIMARY KEY (project, day));"
    "INSERT INTO day_marks SELECT project, dated_at / 86400000 - (dated_at < 0), COUNT(*) FROM records GROUP BY 1, 2;"
    "CREATE TABLE day_digests (project TEXT NOT NULL, day INTEGER NOT NULL, mark INTEGER NOT NULL,"
    " digest TEXT NOT NULL, PRIMARY KEY (project, day));"
    "CREATE TABLE players (pid INTEGER PRIMARY KEY, project TEXT NOT NULL, uuid TEXT NOT NULL,"
    " first_day INTEGER NOT NULL, UNIQUE (project, uuid));"
    "CREATE INDEX players_by_first_day ON players(project, first_day);",
    // Digests gained the levels players made: the older ones are made again from the records
    // (their days' marks no longer match any digest), never read as zeros.
    "DELETE FROM day_digests;",
};

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "unknown error";
    sqlite3_free(err);
    throw StoreError(std::string("SQLite: ") + message);
  }
}

// A new file's switch to WAL takes the file's exclusive lock, and SQLite answers it at once with
// "database is locked", without the busy timeout, while another connection reads the file (a
// second server starting on it at the same moment, a report): it is tried again for as long as
// the busy timeout would have waited.
void SwitchToWal(sqlite3* db) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (true) {
    const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    if (rc != SQLITE_BUSY || std::chrono::steady_clock::now() >= giveUp) Fail(db, "SQLite");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail(db, "SQLite prepare");
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Text(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void Null(int i) { sqlite3_bind_null(stmt_, i); }
  void Int(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // True while a row is there.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "SQLite step");
  }
  std::string ColumnText(int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
  }
  int64_t ColumnInt(int i) { return sqlite3_column_int64(stmt_, i); }
  bool IsNull(int i) { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

sqlite3* Open(const std::string& path) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StoreError("cannot open SQLite file " + path + ": " + message);
  }
  // Another server process or a report may hold the file for a moment.
  sqlite3_busy_timeout(db, 10'000);
  return db;
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
  writer_ = Open(path);
  try {
    SwitchToWal(writer_);
    // In WAL mode a committed record survives a crash of the server; only a power loss can take
    // the last few commits, which is the usual trade for a log of this kind.
    Exec(writer_, "PRAGMA synchronous=NORMAL;");
    Exec(writer_, "PRAGMA wal_autocheckpoint=0;");
    Exec(writer_, "BEGIN IMMEDIATE;");
    try {
      Exec(writer_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);");
      int64_t version = 0;
      {
        Statement q(writer_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
        if (q.Step()) version = q.ColumnInt(0);
      }
      if (version > static_cast<int64_t>(kMigrations.size())) {
        throw StoreError("the SQLite file " + path + " has schema version " + std::to_string(version) +
                         ", newer than this server knows");
      }
      for (auto v = static_cast<size_t>(version); v < kMigrations.size(); ++v) {
        Exec(writer_, kMigrations[v]);
        Statement up(writer_, "INSERT INTO schema_version (version) VALUES (?)");
        up.Int(1, static_cast<int64_t>(v + 1));
        up.Step();
      }
      Exec(writer_, "COMMIT;");
    } catch (...) {
      sqlite3_exec(writer_, "ROLLBACK;", nullptr, nullptr, nullptr);
      throw;
    }
    for (int i = 0; i < kReaders; ++i) allReaders_.push_back(Open(path));
    readers_ = allReaders_;
    checkpointer_ = Open(path);
  } catch (...) {
    for (sqlite3* r : allReaders_) sqlite3_close(r);
    sqlite3_close(writer_);
    throw;
  }
  writeThread_ = std::thread([this] { WriteLoop(); });
  checkpointThread_ = std::thread([this] {
    std::unique_lock lock(checkpointMutex_);
    while (!closing_) {
      checkpointWake_.wait_for(lock, std::chrono::seconds(1));
      if (closing_) break;
      lock.unlock();
      // Passive: it copies what no reader still needs and never blocks a writer.
      sqlite3_wal_checkpoint_v2(checkpointer_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
  });
}

SqliteStore::~SqliteStore() {
  {
    std::lock_guard lock(queueMutex_);
    stopWriting_ = true;
  }
  queued_.notify_all();
  writeThread_.join();
  {
    std::lock_guard lock(checkpointMutex_);
    closing_ = true;
  }
  checkpointWake_.notify_all();
  checkpointThread_.join();
  sqlite3_close(checkpointer_);
  for (sqlite3* r : allReaders_) sqlite3_close(r);
  sqlite3_close(writer_);
}

void SqliteStore::InsertAsync(NewRecord record, InsertDone done) {
  {
    std::lock_guard lock(queueMutex_);
    waiting_.push_back({std::move(record), std::move(done)});
  }
  queued_.notify_one();
}

void SqliteStore::WriteLoop() {
  std::vector<Pending> batch;
  for (;;) {
    {
      std::unique_lock lock(queueMutex_);
      queued_.wait(lock, [this] { return stopWriting_ || !waiting_.empty(); });
      if (waiting_.empty()) return;  // stopping, and nothing left to write
      batch.swap(waiting_);
    }
    {
      std::lock_guard lock(writerMutex_);
      CommitBatch(batch);
    }
    for (Pending& p : batch) p.done(p.outcome, p.error);
    batch.clear();
  }
}

void SqliteStore::CommitBatch(std::vector<Pending>& batch) {
  try {
    Exec(writer_, "BEGIN IMMEDIATE;");
    try {
      Statement s(writer_,
                  "INSERT INTO records (project, name, uuid, record_id, received_at, body, dated_at)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (record_id) DO NOTHING");
      for (Pending& p : batch) {
        const NewRecord& r = p.record;
        s.Reset();
        s.Text(1, r.project);
        s.Text(2, r.name);
        s.Text(3, r.uuid);
        if (r.recordId.empty()) {
          s.Null(4);
        } else {
          s.Text(4, r.recordId);
        }
        s.Int(5, r.receivedAt);
        s.Text(6, r.body);
        s.Int(7, r.DatedAt());
        s.Step();
        // A record id repeated inside one batch lands once, like one repeated across batches.
        p.outcome = sqlite3_changes(writer_) == 1 ? InsertOutcome::Stored : InsertOutcome::Duplicate;
      }
      // Each day that got a record is marked, so its digest is made again.
      Statement mark(writer_,
                     "INSERT INTO day_marks (project, day, mark) VALUES (?, ?, 1)"
                     " ON CONFLICT (project, day) DO UPDATE SET mark = mark + 1");
      std::set<std::pair<std::string, int64_t>> days;
      for (Pending& p : batch) {
        if (p.outcome == InsertOutcome::Stored) days.emplace(p.record.project, DayOfMillis(p.record.DatedAt()));
      }
      for (const auto& [project, day] : days) {
        mark.Reset();
        mark.Text(1, project);
        mark.Int(2, day);
        mark.Step();
      }
      Exec(writer_, "COMMIT;");
    } catch (...) {
      sqlite3_exec(writer_, "ROLLBACK;", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (...) {
    // Nothing of the batch is stored: every one of its records is answered with the failure.
    for (Pending& p : batch) p.error = std::current_exception();
  }
}

// A read connection for one call, given back when it returns.
class SqliteStore::ReadLease {
 public:
  explicit ReadLease(SqliteStore& store) : store_(store) {
    std::unique_lock lock(store_.readMutex_);
    store_.readFree_.wait(lock, [&] { return !store_.readers_.empty(); });
    conn_ = store_.readers_.back();
    store_.readers_.pop_back();
  }
  ~ReadLease() {
    {
      std::lock_guard lock(store_.readMutex_);
      store_.readers_.push_back(conn_);
    }
    store_.readFree_.notify_one();
  }
  ReadLease(const ReadLease&) = delete;
  ReadLease& operator=(const ReadLease&) = delete;
  sqlite3* get() const { return conn_; }

 private:
  SqliteStore& store_;
  sqlite3* conn_ = nullptr;
};

void SqliteStore::ForEachInRange(const std::string& project, int64_t fromMillis, int64_t toMillis,
                                 const std::function<void(const StoredRecord&)>& visit) {
  ReadLease lease(*this);
  Statement s(lease.get(),
              "SELECT id, project, name, uuid, COALESCE(record_id, ''), received_at, body, dated_at"
              " FROM records WHERE project = ? AND dated_at >= ? AND dated_at < ?"
              " ORDER BY dated_at, id");
  s.Text(1, project);
  s.Int(2, fromMillis);
  s.Int(3, toMillis);
  StoredRecord r;
  while (s.Step()) {
    r.id = s.ColumnInt(0);
    r.project = s.ColumnText(1);
    r.name = s.ColumnText(2);
    r.uuid = s.ColumnText(3);
    r.recordId = s.ColumnText(4);
    r.receivedAt = s.ColumnInt(5);
    r.body = s.ColumnText(6);
    r.datedAt = s.ColumnInt(7);
    visit(r);
  }
}

int64_t SqliteStore::DropBefore(int64_t day) {
  // On the writer connection between batches, a few thousand rows at a time, so records are not
  // held back for long.
  int64_t removed = 0;
  while (true) {
    int changed = 0;
    {
      std::lock_guard lock(writerMutex_);
      Statement s(writer_, "DELETE FROM records WHERE id IN (SELECT id FROM records WHERE dated_at < ? LIMIT 5000)");
      s.Int(1, day * kMillisPerDay);
      s.Step();
      changed = sqlite3_changes(writer_);
    }
    removed += changed;
    if (changed == 0) {
      std::lock_guard lock(writerMutex_);
      for (const char* sql : {"DELETE FROM day_marks WHERE day < ?", "DELETE FROM day_digests WHERE day < ?"}) {
        Statement s(writer_, sql);
        s.Int(1, day);
        s.Step();
      }
      return removed;
    }
  }
}

std::vector<std::pair<int64_t, int64_t>> SqliteStore::DayMarks(const std::string& project) {
  ReadLease lease(*this);
  Statement s(lease.get(), "SELECT day, mark FROM day_marks WHERE project = ?");
  s.Text(1, project);
  std::vector<std::pair<int64_t, int64_t>> out;
  while (s.Step()) out.emplace_back(s.ColumnInt(0), s.ColumnInt(1));
  return out;
}

std::vector<std::pair<int64_t, int64_t>> SqliteStore::DigestMarks(const std::string& project) {
  ReadLease lease(*this);
  Statement s(lease.get(), "SELECT day, mark FROM day_digests WHERE project = ?");
  s.Text(1, project);
  std::vector<std::pair<int64_t, int64_t>> out;
  while (s.Step()) out.emplace_back(s.ColumnInt(0), s.ColumnInt(1));
  return out;
}

void SqliteStore::ForEachDigest(const std::string& project, int64_t fromDay, int64_t toDay,
                                const std::function<void(int64_t day, const std::string& digest)>& visit) {
  ReadLease lease(*this);
  Statement s(lease.get(),
              "SELECT day, digest FROM day_digests WHERE project = ? AND day >= ? AND day <= ? ORDER BY day");
  s.Text(1, project);
  s.Int(2, fromDay);
  s.Int(3, toDay);
  while (s.Step()) visit(s.ColumnInt(0), s.ColumnText(1));
}

void SqliteStore::PutDigest(const std::string& project, int64_t day, int64_t mark, const std::string& digest) {
  std::lock_guard lock(writerMutex_);
  Statement d(writer_,
              "INSERT INTO day_digests (project, day, mark, digest) VALUES (?, ?, ?, ?)"
              " ON CONFLICT (project, day) DO UPDATE SET mark = excluded.mark, digest = excluded.digest");
  d.Text(1, project);
  d.Int(2, day);
  d.Int(3, mark);
  d.Text(4, digest);
  d.Step();
}

std::vector<int64_t> SqliteStore::PlayerIds(const std::string& project, int64_t day,
                                            const std::vector<std::string>& uuids) {
  std::lock_guard lock(writerMutex_);
  std::vector<int64_t> out;
  out.reserve(uuids.size());
  Exec(writer_, "BEGIN IMMEDIATE;");
  try {
    Statement p(writer_,
                "INSERT INTO players (project, uuid, first_day) VALUES (?, ?, ?)"
                " ON CONFLICT (project, uuid) DO UPDATE SET first_day = MIN(first_day, excluded.first_day)"
                " RETURNING pid");
    for (const auto& uuid : uuids) {
      p.Reset();
      p.Text(1, project);
      p.Text(2, uuid);
      p.Int(3, day);
      if (!p.Step()) throw StoreError("SQLite: no player number");
      out.push_back(p.ColumnInt(0));
      while (p.Step()) {
      }
    }
    Exec(writer_, "COMMIT;");
  } catch (...) {
    sqlite3_exec(writer_, "ROLLBACK;", nullptr, nullptr, nullptr);
    throw;
  }
  return out;
}

std::vector<std::pair<int64_t, int64_t>> SqliteStore::FirstDays(const std::string& project, int64_t fromDay,
                                                                int64_t toDay) {
  ReadLease lease(*this);
  Statement s(lease.get(),
              "SELECT pid, first_day FROM players WHERE project = ? AND first_day >= ? AND first_day <= ?");
  s.Text(1, project);
  s.Int(2, fromDay);
  s.Int(3, toDay);
  std::vector<std::pair<int64_t, int64_t>> out;
  while (s.Step()) out.emplace_back(s.ColumnInt(0), s.ColumnInt(1));
  return out;
}

std::optional<int64_t> SqliteStore::FirstDayOfAll(const std::string& project) {
  ReadLease lease(*this);
  Statement s(lease.get(), "SELECT MIN(first_day) FROM players WHERE project = ?");
  s.Text(1, project);
  if (s.Step() && !s.IsNull(0)) return s.ColumnInt(0);
  return std::nullopt;
}

int64_t SqliteStore::Count(const std::string& project) {
  ReadLease lease(*this);
  Statement s(lease.get(), "SELECT COUNT(*) FROM records WHERE project = ?");
  s.Text(1, project);
  return s.Step() ? s.ColumnInt(0) : 0;
}

}  // namespace pel::logserver
