/*
 * Keeps records in one PostgreSQL database over a small pool of libpq connections. The constructor
 * opens the first connection, brings the schema up to date in one transaction and leaves that
 * connection in the pool. Inserts and queries take a connection through a Lease, which gives it
 * back on return or throw, and pass their values as text parameters. The mutex guards the idle
 * list and the open count, and database failures reach the caller as StoreError.
 */
#include "servers/logserver/PostgresStore.h"

#include <libpq-fe.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace pel::logserver {

namespace {

// Schema version N means the first N entries have run, so new steps go at the end; a change to an
// entry already applied never reaches an existing database. The UNIQUE on record_id is what the ON
// CONFLICT clause in Insert depends on.
const std::array<const char*, 1> kMigrations = {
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
};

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
    // The lock lasts until COMMIT or rollback, and the version is read only once it is held. A
    // second process starting on a fresh database waits here, then reads version 1 and runs no
    // step.
    Exec(conn, kMigrationLock);
    Exec(conn, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    auto v = Exec(conn, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
    const long version = std::strtol(PQgetvalue(v.get(), 0, 0), nullptr, 10);
    if (version > static_cast<long>(kMigrations.size())) {
      throw StoreError("the PostgreSQL database has schema version " + std::to_string(version) +
                       ", newer than this server knows");
    }
    for (auto step = static_cast<size_t>(version); step < kMigrations.size(); ++step) {
      // Plain PQexec is needed here, since an entry holds several statements and PQexecParams
      // accepts one.
      Exec(conn, kMigrations[step]);
      const std::string next = std::to_string(step + 1);
      ExecParams(conn, "INSERT INTO schema_version (version) VALUES ($1::integer)", {next.c_str()});
    }
    Exec(conn, "COMMIT");
  } catch (...) {
    // Closing the connection makes the server roll back the open transaction, so a failed step
    // leaves neither tables nor a version row.
    PQfinish(conn);
    throw;
  }
  std::lock_guard lock(mutex_);
  idle_.push_back(conn);
  open_ = 1;
}

PostgresStore::~PostgresStore() {
  // Leased connections are not in idle_, so every call must have returned before the store is
  // destroyed.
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

InsertOutcome PostgresStore::Insert(const NewRecord& r) {
  Lease lease(*this);
  const std::string at = std::to_string(r.receivedAt);
  const char* sql =
      "INSERT INTO records (project, name, uuid, record_id, received_at, body)"
      " VALUES ($1, $2, $3, $4, $5::bigint, $6) ON CONFLICT (record_id) DO NOTHING";
  auto run = [&] {
    // An empty record id goes in as NULL. UNIQUE lets any number of NULLs stand side by side, so
    // records without an id do not collide.
    return ExecParams(lease.get(), sql,
                      {r.project.c_str(), r.name.c_str(), r.uuid.c_str(),
                       r.recordId.empty() ? nullptr : r.recordId.c_str(), at.c_str(), r.body.c_str()});
  };
  Result res;
  try {
    res = run();
  } catch (const StoreError&) {
    // A connection that dropped (database restart, idle cut) is opened again once; with a
    // record id the repeat cannot store the record twice.
    if (PQstatus(lease.get()) == CONNECTION_OK) throw;
    PQreset(lease.get());
    res = run();
  }
  return std::string(PQcmdTuples(res.get())) == "1" ? InsertOutcome::Stored : InsertOutcome::Duplicate;
}

void PostgresStore::ForEachInRange(const std::string& project, int64_t fromMillis, int64_t toMillis,
                                   const std::function<void(const StoredRecord&)>& visit) {
  Lease lease(*this);
  const std::string from = std::to_string(fromMillis), to = std::to_string(toMillis);
  // libpq holds the full result in memory before the first visit, and the connection stays leased
  // until after the last, so a visit that calls the store needs a second one.
  auto res = ExecParams(lease.get(),
                        "SELECT id, project, name, uuid, COALESCE(record_id, ''), received_at, body"
                        " FROM records WHERE project = $1 AND received_at >= $2::bigint"
                        " AND received_at < $3::bigint ORDER BY received_at, id",
                        {project.c_str(), from.c_str(), to.c_str()});
  StoredRecord r;
  const int rows = PQntuples(res.get());
  for (int i = 0; i < rows; ++i) {
    r.id = std::strtoll(PQgetvalue(res.get(), i, 0), nullptr, 10);
    r.project = PQgetvalue(res.get(), i, 1);
    r.name = PQgetvalue(res.get(), i, 2);
    r.uuid = PQgetvalue(res.get(), i, 3);
    r.recordId = PQgetvalue(res.get(), i, 4);
    r.receivedAt = std::strtoll(PQgetvalue(res.get(), i, 5), nullptr, 10);
    r.body.assign(PQgetvalue(res.get(), i, 6), static_cast<size_t>(PQgetlength(res.get(), i, 6)));
    // The same r is refilled for each row, so visit must copy what it keeps.
    visit(r);
  }
}

std::vector<std::pair<std::string, int64_t>> PostgresStore::FirstSeen(const std::string& project,
                                                                      int64_t beforeMillis) {
  Lease lease(*this);
  const std::string before = std::to_string(beforeMillis);
  auto res = ExecParams(lease.get(),
                        "SELECT uuid, MIN(received_at) FROM records WHERE project = $1"
                        " GROUP BY uuid HAVING MIN(received_at) < $2::bigint",
                        {project.c_str(), before.c_str()});
  std::vector<std::pair<std::string, int64_t>> out;
  const int rows = PQntuples(res.get());
  out.reserve(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    out.emplace_back(PQgetvalue(res.get(), i, 0), std::strtoll(PQgetvalue(res.get(), i, 1), nullptr, 10));
  }
  return out;
}

int64_t PostgresStore::Count(const std::string& project) {
  Lease lease(*this);
  auto res = ExecParams(lease.get(), "SELECT COUNT(*) FROM records WHERE project = $1", {project.c_str()});
  return std::strtoll(PQgetvalue(res.get(), 0, 0), nullptr, 10);
}

}  // namespace pel::logserver
