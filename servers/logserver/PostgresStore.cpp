#include "servers/logserver/PostgresStore.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>

#include "servers/logserver/Clock.h"

namespace pel::logserver {

namespace {

const std::array<const char*, 4> kMigrations = {
    "CREATE TABLE records ("
    " id BIGSERIAL PRIMARY KEY,"
    " project TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " uuid TEXT NOT NULL,"
    " record_id TEXT UNIQUE,"
    " received_at BIGINT NOT NULL,"
    " body TEXT NOT NULL);"
    "CREATE INDEX records_project_time ON records (project, received_at);"
    "CREATE INDEX records_project_uuid ON records (project, uuid, received_at);",
    // Partitioned by the day a record is dated on; the ids move to their own table, since a
    // unique key on a partitioned table would have to hold the day too.
    "ALTER TABLE records RENAME TO records_unpartitioned;"
    "CREATE TABLE record_ids (record_id TEXT PRIMARY KEY, dated_at BIGINT NOT NULL);"
    "CREATE TABLE records ("
    " id BIGINT NOT NULL DEFAULT nextval('records_id_seq'),"
    " project TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " uuid TEXT NOT NULL,"
    " record_id TEXT,"
    " received_at BIGINT NOT NULL,"
    " dated_at BIGINT NOT NULL,"
    " body TEXT NOT NULL) PARTITION BY RANGE (dated_at);"
    "CREATE INDEX records_by_day ON records (project, dated_at);"
    "CREATE INDEX records_by_player ON records (project, uuid, dated_at);"
    "ALTER SEQUENCE records_id_seq OWNED BY records.id;"
    "DO $$ DECLARE d BIGINT; BEGIN"
    " FOR d IN SELECT DISTINCT floor(received_at / 86400000.0)::bigint FROM records_unpartitioned LOOP"
    "  EXECUTE format('CREATE TABLE %I PARTITION OF records FOR VALUES FROM (%s) TO (%s)',"
    "   'records_' || to_char(date '1970-01-01' + d::integer, 'YYYYMMDD'), d * 86400000, (d + 1) * 86400000);"
    " END LOOP; END $$;"
    "INSERT INTO records (id, project, name, uuid, record_id, received_at, dated_at, body)"
    " SELECT id, project, name, uuid, record_id, received_at, received_at, body FROM records_unpartitioned;"
    "INSERT INTO record_ids (record_id, dated_at)"
    " SELECT record_id, received_at FROM records_unpartitioned WHERE record_id IS NOT NULL;"
    "DROP TABLE records_unpartitioned;",
    // The reports' per-day digests, what makes them stale (a mark per writer, so writers never
    // wait for each other's row), and each player's first day.
    "DROP INDEX records_by_player;"
    "CREATE TABLE day_marks (project TEXT NOT NULL, day BIGINT NOT NULL, slot INTEGER NOT NULL,"
    " mark BIGINT NOT NULL, PRIMARY KEY (project, day, slot));"
    "INSERT INTO day_marks SELECT project, floor(dated_at / 86400000.0)::bigint, 0, COUNT(*) FROM records"
    " GROUP BY 1, 2;"
    "CREATE TABLE day_digests (project TEXT NOT NULL, day BIGINT NOT NULL, mark BIGINT NOT NULL,"
    " digest TEXT NOT NULL, PRIMARY KEY (project, day));"
    "CREATE TABLE players (pid BIGSERIAL PRIMARY KEY, project TEXT NOT NULL, uuid TEXT NOT NULL,"
    " first_day BIGINT NOT NULL, UNIQUE (project, uuid));"
    "CREATE INDEX players_by_first_day ON players (project, first_day);",
    // Digests gained the levels players made: the older ones are made again from the records
    // (their days' marks no longer match any digest), never read as zeros. They are kept
    // compressed with lz4 where the database has it: a report reads a year of them, and
    // undoing the default compression kept a database backend busy for most of it.
    "DO $$ BEGIN ALTER TABLE day_digests ALTER COLUMN digest SET COMPRESSION lz4;"
    " EXCEPTION WHEN feature_not_supported THEN NULL; END $$;"
    "DELETE FROM day_digests;",
};

// A day's table, named by its date.
std::string PartitionName(int64_t day) {
  std::string date = DayToDate(day);
  date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
  return "records_" + date;
}

// Any fixed number: every server process takes this lock while it migrates, so processes that
// start together on a fresh database do not create the tables twice.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(831814)";

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string ErrorOf(PGconn* conn) {
  std::string message = PQerrorMessage(conn);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

// Takes ownership of raw, so it is cleared on the throw as well. A null result, which libpq gives
// when it runs out of memory or cannot send, counts as a fatal error.
Result Check(PGconn* conn, PGresult* raw, const char* what) {
  Result r(raw);
  const auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw StoreError(std::string("PostgreSQL ") + what + ": " + ErrorOf(conn));
  }
  return r;
}

Result Exec(PGconn* conn, const char* sql) { return Check(conn, PQexec(conn, sql), "statement"); }

// A null pointer in params is sent as SQL NULL. No parameter types are given, so the server infers
// them and the SQL casts numbers itself, as in $5::bigint.
Result ExecParams(PGconn* conn, const char* sql, std::initializer_list<const char*> params) {
  std::vector<const char*> values(params);
  return Check(conn,
               PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
               "query");
}

// Runs a query in single-row mode and hands each row to row as it comes, so a long range never
// sits in memory at once. An exception from row stops the visits, but the rest of the result is
// still read and dropped so the connection stays usable; then it is thrown.
void StreamRows(PGconn* conn, const char* sql, std::initializer_list<const char*> params,
                const std::function<void(const PGresult*)>& row) {
  std::vector<const char*> values(params);
  if (!PQsendQueryParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0) ||
      !PQsetSingleRowMode(conn)) {
    throw StoreError("PostgreSQL query: " + ErrorOf(conn));
  }
  std::string failure;
  std::exception_ptr visitError;
  while (PGresult* raw = PQgetResult(conn)) {
    Result res(raw);
    const auto status = PQresultStatus(raw);
    if (status == PGRES_SINGLE_TUPLE && !visitError) {
      try {
        row(raw);
      } catch (...) {
        visitError = std::current_exception();
      }
    } else if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
      failure = ErrorOf(conn);
    }
  }
  if (visitError) std::rethrow_exception(visitError);
  if (!failure.empty()) throw StoreError("PostgreSQL query: " + failure);
}

}  // namespace

// Gives a pooled connection back when the call is done, or drops it when it broke.
class PostgresStore::Lease {
 public:
  explicit Lease(PostgresStore& store) : store_(store), conn_(store.Acquire()) {}
  ~Lease() { store_.Release(conn_); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  PGconn* get() const { return conn_; }

 private:
  PostgresStore& store_;
  PGconn* conn_;
};

PostgresStore::PostgresStore(const std::string& uri, size_t maxConnections)
    : uri_(uri), maxConnections_(maxConnections == 0 ? 1 : maxConnections) {
  PGconn* conn = Connect();
  description_ = std::string("PostgreSQL database ") + PQdb(conn) + " on " + PQhost(conn) + ":" + PQport(conn);
  try {
    Exec(conn, "BEGIN");
    Exec(conn, kMigrationLock);
    Exec(conn, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    auto v = Exec(conn, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
    const long version = std::strtol(PQgetvalue(v.get(), 0, 0), nullptr, 10);
    if (version > static_cast<long>(kMigrations.size())) {
      throw StoreError("the PostgreSQL database has schema version " + std::to_string(version) +
                       ", newer than this server knows");
    }
    for (auto step = static_cast<size_t>(version); step < kMigrations.size(); ++step) {
      Exec(conn, kMigrations[step]);
      const std::string next = std::to_string(step + 1);
      ExecParams(conn, "INSERT INTO schema_version (version) VALUES ($1::integer)", {next.c_str()});
    }
    Exec(conn, "COMMIT");
  } catch (...) {
    PQfinish(conn);
    throw;
  }
  {
    std::lock_guard lock(mutex_);
    idle_.push_back(conn);
    open_ = 1;
  }
  // Writers, half as many as the pool has connections, each on a connection of its own; the pool
  // is for reports and exports.
  // Each writer marks days in a row of its own, apart from other writers and other processes.
  for (size_t i = 0; i < std::max<size_t>(1, maxConnections_ / 2); ++i) {
    const int slot = static_cast<int>((static_cast<size_t>(getpid()) * 16 + i) % 100'000);
    writers_.emplace_back([this, slot] { WriteLoop(slot); });
  }
}

PostgresStore::~PostgresStore() {
  {
    std::lock_guard lock(queueMutex_);
    stopWriting_ = true;
  }
  queued_.notify_all();
  for (auto& t : writers_) t.join();
  for (auto* c : idle_) PQfinish(c);
}

PGconn* PostgresStore::Connect() {
  PGconn* conn = PQconnectdb(uri_.c_str());
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    std::string message = conn ? ErrorOf(conn) : "out of memory";
    PQfinish(conn);
    throw StoreError("cannot connect to PostgreSQL: " + message);
  }
  // Notices ("relation already exists, skipping") are expected on every start.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  return conn;
}

PGconn* PostgresStore::Acquire() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return !idle_.empty() || open_ < maxConnections_; });
  if (!idle_.empty()) {
    PGconn* c = idle_.back();
    idle_.pop_back();
    if (PQstatus(c) != CONNECTION_OK) PQreset(c);
    return c;
  }
  // open_ counts idle and leased connections alike. The slot is taken before the lock is let go,
  // so threads connecting at the same time stay within maxConnections_ while others can still use
  // the pool. With 7 of 8 open and none idle, one of two callers takes the last slot and the other
  // waits.
  ++open_;
  lock.unlock();
  try {
    return Connect();
  } catch (...) {
    lock.lock();
    // Gives the slot back and wakes a waiter, which may then try to connect itself.
    --open_;
    freed_.notify_one();
    throw;
  }
}

void PostgresStore::Release(PGconn* conn) {
  std::lock_guard lock(mutex_);
  idle_.push_back(conn);
  freed_.notify_one();
}

void PostgresStore::EnsurePartition(PGconn* conn, int64_t day) {
  {
    std::lock_guard lock(partitionMutex_);
    if (partitions_.count(day)) return;
  }
  // Several processes may meet a new day at once: one makes its table, under a lock of the
  // database, and the others find it made.
  const std::string from = std::to_string(day * kMillisPerDay), to = std::to_string((day + 1) * kMillisPerDay);
  const std::string sql = "CREATE TABLE IF NOT EXISTS " + PartitionName(day) +
                          " PARTITION OF records FOR VALUES FROM (" + from + ") TO (" + to + ")";
  Exec(conn, "BEGIN");
  try {
    Exec(conn, "SELECT pg_advisory_xact_lock(831815)");
    Exec(conn, sql.c_str());
    Exec(conn, "COMMIT");
  } catch (...) {
    PQclear(PQexec(conn, "ROLLBACK"));
    throw;
  }
  std::lock_guard lock(partitionMutex_);
  partitions_.insert(day);
}

void PostgresStore::InsertAsync(NewRecord record, InsertDone done) {
  {
    std::lock_guard lock(queueMutex_);
    waiting_.push_back({std::move(record), std::move(done)});
  }
  queued_.notify_one();
}

void PostgresStore::WriteLoop(int slot) {
  // A writer has a connection of its own, so reports holding the pool never hold records back.
  PGconn* conn = nullptr;
  bool prepared = false;
  std::vector<Pending> batch;
  for (;;) {
    {
      std::unique_lock lock(queueMutex_);
      queued_.wait(lock, [this] { return stopWriting_ || !waiting_.empty(); });
      if (waiting_.empty()) break;  // stopping, and nothing left to write
      while (!waiting_.empty() && batch.size() < 1000) {
        batch.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
      }
    }
    // Ids are taken in one order by every batch of every process, so two batches holding the
    // same records (a client's repeat reaching another server) wait for each other instead of
    // deadlocking.
    std::sort(batch.begin(), batch.end(),
              [](const Pending& x, const Pending& y) { return x.record.recordId < y.record.recordId; });
    if (!conn) {
      try {
        conn = Connect();
      } catch (...) {
        for (Pending& p : batch) p.error = std::current_exception();
      }
    }
    if (conn) CommitBatch(conn, batch, slot, prepared);
    for (Pending& p : batch) p.done(p.outcome, p.error);
    batch.clear();
  }
  PQfinish(conn);
}

namespace {

// One text as an element of a PostgreSQL array literal.
void AppendArrayElement(std::string& out, const std::string* text) {
  if (out.size() > 1) out += ',';
  if (!text) {
    out += "NULL";
    return;
  }
  out += '"';
  for (char c : *text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

void PostgresStore::CommitBatch(PGconn* conn, std::vector<Pending>& batch, int slot, bool& prepared) {
  // The whole batch is one statement and one commit: its records go in as arrays. An id goes
  // into its table first and its record is written only when that was new, in the same
  // statement, so the two never part; the ids that went in come back.
  const char* sql =
      "WITH input AS (SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::bigint[],"
      " $6::bigint[], $7::text[]) AS t(project, name, uuid, record_id, received_at, dated_at, body)),"
      " new_ids AS (INSERT INTO record_ids (record_id, dated_at) SELECT record_id, dated_at FROM input"
      " WHERE record_id IS NOT NULL ON CONFLICT DO NOTHING RETURNING record_id),"
      " stored AS (INSERT INTO records (project, name, uuid, record_id, received_at, dated_at, body)"
      " SELECT project, name, uuid, record_id, received_at, dated_at, body FROM input"
      " WHERE record_id IS NULL OR record_id IN (SELECT record_id FROM new_ids)"
      " RETURNING record_id, project, dated_at),"
      " marked AS (INSERT INTO day_marks (project, day, slot, mark)"
      " SELECT project, floor(dated_at / 86400000.0)::bigint, $8::integer, COUNT(*) FROM stored GROUP BY 1, 2"
      " ON CONFLICT (project, day, slot) DO UPDATE SET mark = day_marks.mark + excluded.mark)"
      " SELECT record_id FROM stored WHERE record_id IS NOT NULL";
  // A record id twice in one batch: the later ones are repeats, answered as such.
  std::vector<Pending*> sent;
  {
    std::set<std::string_view> seen;
    for (Pending& p : batch) {
      if (!p.record.recordId.empty() && !seen.insert(p.record.recordId).second) {
        p.outcome = InsertOutcome::Duplicate;
      } else {
        sent.push_back(&p);
      }
    }
  }
  std::string columns[7];
  for (auto& c : columns) c = "{";
  std::vector<std::string> numbers;
  for (Pending* p : sent) {
    const NewRecord& r = p->record;
    const std::string at = std::to_string(r.receivedAt), dated = std::to_string(r.DatedAt());
    AppendArrayElement(columns[0], &r.project);
    AppendArrayElement(columns[1], &r.name);
    AppendArrayElement(columns[2], &r.uuid);
    AppendArrayElement(columns[3], r.recordId.empty() ? nullptr : &r.recordId);
    AppendArrayElement(columns[4], &at);
    AppendArrayElement(columns[5], &dated);
    AppendArrayElement(columns[6], &r.body);
  }
  for (auto& c : columns) c += "}";
  const std::string slotText = std::to_string(slot);
  try {
    auto attempt = [&] {
      for (Pending* p : sent) EnsurePartition(conn, DayOfMillis(p->record.DatedAt()));
      if (!prepared) {
        Check(conn, PQprepare(conn, "store_batch", sql, 0, nullptr), "prepare");
        prepared = true;
      }
      const char* values[] = {columns[0].c_str(), columns[1].c_str(), columns[2].c_str(), columns[3].c_str(),
                              columns[4].c_str(), columns[5].c_str(), columns[6].c_str(), slotText.c_str()};
      auto res = Check(conn, PQexecPrepared(conn, "store_batch", 8, values, nullptr, nullptr, 0), "query");
      std::set<std::string> stored;
      for (int i = 0; i < PQntuples(res.get()); ++i) stored.insert(PQgetvalue(res.get(), i, 0));
      for (Pending* p : sent) {
        p->outcome = p->record.recordId.empty() || stored.count(p->record.recordId) ? InsertOutcome::Stored
                                                                                    : InsertOutcome::Duplicate;
      }
    };
    try {
      attempt();
    } catch (const StoreError&) {
      // A connection that dropped (database restart, idle cut) is opened again once; the
      // failed statement stored nothing, and record ids keep a repeat from doubling.
      if (PQstatus(conn) == CONNECTION_OK) throw;
      PQreset(conn);
      prepared = false;  // a new session holds no statements
      attempt();
    }
  } catch (...) {
    for (Pending& p : batch) p.error = std::current_exception();
  }
}

int64_t PostgresStore::DropBefore(int64_t day) {
  Lease lease(*this);
  auto res = Exec(lease.get(),
                  "SELECT c.relname FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid"
                  " JOIN pg_class p ON p.oid = i.inhparent WHERE p.relname = 'records'");
  const std::string cutoff = PartitionName(day);
  std::vector<std::string> old;
  for (int i = 0; i < PQntuples(res.get()); ++i) {
    const std::string name = PQgetvalue(res.get(), i, 0);
    // Day tables are named records_YYYYMMDD, which sort as their days do.
    if (name.size() == cutoff.size() && name < cutoff) old.push_back(name);
  }
  for (const auto& name : old) Exec(lease.get(), ("DROP TABLE IF EXISTS " + name).c_str());
  const std::string before = std::to_string(day * kMillisPerDay);
  ExecParams(lease.get(), "DELETE FROM record_ids WHERE dated_at < $1::bigint", {before.c_str()});
  const std::string dayText = std::to_string(day);
  ExecParams(lease.get(), "DELETE FROM day_marks WHERE day < $1::bigint", {dayText.c_str()});
  ExecParams(lease.get(), "DELETE FROM day_digests WHERE day < $1::bigint", {dayText.c_str()});
  std::lock_guard lock(partitionMutex_);
  partitions_.erase(partitions_.begin(), partitions_.lower_bound(day));
  return -1;
}

void PostgresStore::ForEachInRange(const std::string& project, int64_t fromMillis, int64_t toMillis,
                                   const std::function<void(const StoredRecord&)>& visit) {
  Lease lease(*this);
  const std::string from = std::to_string(fromMillis), to = std::to_string(toMillis);
  StoredRecord r;
  // Rows come one at a time, so a year of records never sits in memory at once.
  StreamRows(lease.get(),
             "SELECT id, project, name, uuid, COALESCE(record_id, ''), received_at, body, dated_at"
             " FROM records WHERE project = $1 AND dated_at >= $2::bigint"
             " AND dated_at < $3::bigint ORDER BY dated_at, id",
             {project.c_str(), from.c_str(), to.c_str()}, [&](const PGresult* row) {
               r.id = std::strtoll(PQgetvalue(row, 0, 0), nullptr, 10);
               r.project = PQgetvalue(row, 0, 1);
               r.name = PQgetvalue(row, 0, 2);
               r.uuid = PQgetvalue(row, 0, 3);
               r.recordId = PQgetvalue(row, 0, 4);
               r.receivedAt = std::strtoll(PQgetvalue(row, 0, 5), nullptr, 10);
               r.body.assign(PQgetvalue(row, 0, 6), static_cast<size_t>(PQgetlength(row, 0, 6)));
               r.datedAt = std::strtoll(PQgetvalue(row, 0, 7), nullptr, 10);
               visit(r);
             });
}

std::vector<std::pair<int64_t, int64_t>> PostgresStore::DayMarks(const std::string& project) {
  Lease lease(*this);
  auto res = ExecParams(lease.get(), "SELECT day, SUM(mark) FROM day_marks WHERE project = $1 GROUP BY day",
                        {project.c_str()});
  std::vector<std::pair<int64_t, int64_t>> out;
  for (int i = 0; i < PQntuples(res.get()); ++i) {
    out.emplace_back(std::strtoll(PQgetvalue(res.get(), i, 0), nullptr, 10),
                     std::strtoll(PQgetvalue(res.get(), i, 1), nullptr, 10));
  }
  return out;
}

std::vector<std::pair<int64_t, int64_t>> PostgresStore::DigestMarks(const std::string& project) {
  Lease lease(*this);
  auto res = ExecParams(lease.get(), "SELECT day, mark FROM day_digests WHERE project = $1", {project.c_str()});
  std::vector<std::pair<int64_t, int64_t>> out;
  for (int i = 0; i < PQntuples(res.get()); ++i) {
    out.emplace_back(std::strtoll(PQgetvalue(res.get(), i, 0), nullptr, 10),
                     std::strtoll(PQgetvalue(res.get(), i, 1), nullptr, 10));
  }
  return out;
}

void PostgresStore::ForEachDigest(const std::string& project, int64_t fromDay, int64_t toDay,
                                  const std::function<void(int64_t day, const std::string& digest)>& visit) {
  Lease lease(*this);
  const std::string from = std::to_string(fromDay), to = std::to_string(toDay);
  std::string text;
  // One day at a time, so a report over years holds one digest at once.
  StreamRows(lease.get(),
             "SELECT day, digest FROM day_digests WHERE project = $1 AND day >= $2::bigint"
             " AND day <= $3::bigint ORDER BY day",
             {project.c_str(), from.c_str(), to.c_str()}, [&](const PGresult* row) {
               text.assign(PQgetvalue(row, 0, 1), static_cast<size_t>(PQgetlength(row, 0, 1)));
               visit(std::strtoll(PQgetvalue(row, 0, 0), nullptr, 10), text);
             });
}

void PostgresStore::PutDigest(const std::string& project, int64_t day, int64_t mark, const std::string& digest) {
  Lease lease(*this);
  const std::string dayText = std::to_string(day), markText = std::to_string(mark);
  ExecParams(lease.get(),
             "INSERT INTO day_digests (project, day, mark, digest) VALUES ($1, $2::bigint, $3::bigint, $4)"
             " ON CONFLICT (project, day) DO UPDATE SET mark = excluded.mark, digest = excluded.digest",
             {project.c_str(), dayText.c_str(), markText.c_str(), digest.c_str()});
}

std::vector<int64_t> PostgresStore::PlayerIds(const std::string& project, int64_t day,
                                              const std::vector<std::string>& uuids) {
  Lease lease(*this);
  std::string list = "{";
  // In one order, so two processes numbering the same players wait for each other rather than
  // deadlock.
  std::vector<std::string> sorted = uuids;
  std::sort(sorted.begin(), sorted.end());
  for (const auto& u : sorted) AppendArrayElement(list, &u);
  list += "}";
  const std::string dayText = std::to_string(day);
  // Known players keep their numbers (an upsert would spend a sequence number on each of them,
  // and the numbers would grow sparse); only new ones are added.
  auto res = ExecParams(lease.get(),
                        "WITH input AS (SELECT u FROM unnest($3::text[]) AS u),"
                        " existing AS (SELECT uuid, pid, first_day FROM players WHERE project = $1"
                        " AND uuid IN (SELECT u FROM input)),"
                        " moved AS (UPDATE players SET first_day = $2::bigint WHERE project = $1"
                        " AND uuid IN (SELECT uuid FROM existing WHERE first_day > $2::bigint)),"
                        " added AS (INSERT INTO players (project, uuid, first_day)"
                        " SELECT $1, u, $2::bigint FROM input WHERE u NOT IN (SELECT uuid FROM existing) ORDER BY u"
                        " ON CONFLICT DO NOTHING RETURNING uuid, pid)"
                        " SELECT uuid, pid FROM existing UNION ALL SELECT uuid, pid FROM added",
                        {project.c_str(), dayText.c_str(), list.c_str()});
  std::unordered_map<std::string, int64_t> pid;
  for (int i = 0; i < PQntuples(res.get()); ++i) {
    pid[PQgetvalue(res.get(), i, 0)] = std::strtoll(PQgetvalue(res.get(), i, 1), nullptr, 10);
  }
  // Players another process added at the same moment: their numbers are read, their first
  // day set.
  if (pid.size() < sorted.size()) {
    std::string missing = "{";
    for (const auto& u : sorted) {
      if (!pid.count(u)) AppendArrayElement(missing, &u);
    }
    missing += "}";
    auto again = ExecParams(lease.get(),
                            "UPDATE players SET first_day = LEAST(first_day, $2::bigint) WHERE project = $1"
                            " AND uuid = ANY($3::text[]) RETURNING uuid, pid",
                            {project.c_str(), dayText.c_str(), missing.c_str()});
    for (int i = 0; i < PQntuples(again.get()); ++i) {
      pid[PQgetvalue(again.get(), i, 0)] = std::strtoll(PQgetvalue(again.get(), i, 1), nullptr, 10);
    }
  }
  std::vector<int64_t> out;
  out.reserve(uuids.size());
  for (const auto& u : uuids) {
    const auto it = pid.find(u);
    if (it == pid.end()) throw StoreError("PostgreSQL: no player number for a player");
    out.push_back(it->second);
  }
  return out;
}

std::vector<std::pair<int64_t, int64_t>> PostgresStore::FirstDays(const std::string& project, int64_t fromDay,
                                                                  int64_t toDay) {
  Lease lease(*this);
  const std::string from = std::to_string(fromDay), to = std::to_string(toDay);
  auto res = ExecParams(lease.get(),
                        "SELECT pid, first_day FROM players WHERE project = $1 AND first_day >= $2::bigint"
                        " AND first_day <= $3::bigint",
                        {project.c_str(), from.c_str(), to.c_str()});
  std::vector<std::pair<int64_t, int64_t>> out;
  for (int i = 0; i < PQntuples(res.get()); ++i) {
    out.emplace_back(std::strtoll(PQgetvalue(res.get(), i, 0), nullptr, 10),
                     std::strtoll(PQgetvalue(res.get(), i, 1), nullptr, 10));
  }
  return out;
}

std::optional<int64_t> PostgresStore::FirstDayOfAll(const std::string& project) {
  Lease lease(*this);
  auto res = ExecParams(lease.get(), "SELECT MIN(first_day) FROM players WHERE project = $1", {project.c_str()});
  if (PQgetisnull(res.get(), 0, 0)) return std::nullopt;
  return std::strtoll(PQgetvalue(res.get(), 0, 0), nullptr, 10);
}

int64_t PostgresStore::Count(const std::string& project) {
  Lease lease(*this);
  auto res = ExecParams(lease.get(), "SELECT COUNT(*) FROM records WHERE project = $1", {project.c_str()});
  return std::strtoll(PQgetvalue(res.get(), 0, 0), nullptr, 10);
}

}  // namespace pel::logserver
