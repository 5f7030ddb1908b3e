// The log server's cost per record: records stored per second through HTTP (one client,
// keep-alive, the real server program on loopback) against the yardstick of a bare insert loop
// of the same rows on the same engine ("ratio" = HTTP rate / bare rate), for SQLite and
// PostgreSQL; and a load run of 50 concurrent clients sending 2,000 records each, which checks
// that none is lost or doubled and reports the throughput and the 99th percentile latency.
//
// PostgreSQL runs on a throwaway cluster in a temporary folder (as the tests do); without the
// PostgreSQL binaries those benchmarks are skipped.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "servers/logserver/LogServerFixture.h"  // tests/servers/logserver
#include "servers/logserver/RecordStore.h"

namespace {

using pel::logserver::OpenRecordStore;
using pel::logserver::test::HexId;
using pel::logserver::test::PostgresCluster;
using pel::logserver::test::Send;
using pel::logserver::test::ServerProcess;
using Clock = std::chrono::steady_clock;

// Both sides of the comparison handle this many records per iteration, so the ratio of their times
// is also the ratio of their rates.
constexpr int kBatch = 200;
// Base time of the bare rows. The timed loop adds 0 to 999 to it, which keeps those rows next to
// the warm-up row stored at exactly this time.
constexpr int64_t kAt = 1'700'000'000'000;
const std::string kBody = R"({"eventKey":"end_stage","arg1":"12","arg2":"37"})";

std::string NewLocation(const std::string& engine, std::string& whyNot) {
  return pel::logserver::test::NewStoreLocation(engine, whyNot);
}

// The yardstick: the same INSERT, prepared once, on the engine's own client API.
class BareInserter {
 public:
  // The prefix of the location picks the engine: "sqlite:" is seven characters, so substr(7)
  // leaves the file path; anything else goes to libpq as a connection string.
  explicit BareInserter(const std::string& location) {
    OpenRecordStore(location);  // the same schema the server makes
    if (location.rfind("sqlite:", 0) == 0) {
      sqlite3_open(location.substr(7).c_str(), &db_);
      // WAL mode is kept in the database file, but synchronous belongs to the connection and has
      // to be set on this handle. With NORMAL in WAL mode SQLite syncs at checkpoints, not at each
      // commit.
      sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
      // The last value, ?5, reuses the fifth parameter, so dated_at equals received_at and six
      // binds fill seven columns.
      sqlite3_prepare_v2(db_,
                         "INSERT INTO records (project, name, uuid, record_id, received_at, body, dated_at)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?5) ON CONFLICT (record_id) DO NOTHING",
                         -1, &stmt_, nullptr);
    } else {
      // The day's table made by the store, then the statement the server runs per record.
      auto store = OpenRecordStore(location);
      // This row goes in before the timed loop and carries an id pair, 9 and 9, that the loop does
      // not use.
      store->Insert({"pelmora", "event", HexId(9, 9), HexId(9, 9), kAt, kBody});
      pg_ = PQconnectdb(location.c_str());
      // The first INSERT claims the record id. If the id is already there, RETURNING yields no
      // row, EXISTS is false and the second INSERT adds nothing; a null id skips the check. No
      // parameter types are passed, so the casts on $4 and $5 tell PostgreSQL what they are.
      PQclear(PQprepare(pg_, "ins",
                        "WITH new_id AS (INSERT INTO record_ids (record_id, dated_at)"
                        " SELECT $4::text, $5::bigint WHERE $4::text IS NOT NULL ON CONFLICT DO NOTHING RETURNING 1)"
                        " INSERT INTO records (project, name, uuid, record_id, received_at, dated_at, body)"
                        " SELECT $1, $2, $3, $4::text, $5::bigint, $5::bigint, $6"
                        " WHERE $4::text IS NULL OR EXISTS (SELECT 1 FROM new_id)",
                        6, nullptr));
    }
  }
  // Just one engine's handles are set, and each of these calls accepts null. The statement must be
  // finalized first, since sqlite3_close refuses to close a connection that still has one.
  ~BareInserter() {
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
    PQfinish(pg_);
  }
  // Stores one row per call without an explicit transaction, so each row is a commit of its own on
  // both engines. A non-null stmt_ means SQLite.
  void Insert(const std::string& uuid, const std::string& id, int64_t at) {
    static const std::string project = "pelmora", name = "event";
    if (stmt_) {
      // SQLITE_STATIC makes SQLite keep the pointer without copying, which suits strings that live
      // as long as the program. The uuid and id belong to the caller and are copied with
      // SQLITE_TRANSIENT.
      sqlite3_bind_text(stmt_, 1, project.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(stmt_, 2, name.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(stmt_, 3, uuid.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt_, 4, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt_, 5, at);
      sqlite3_bind_text(stmt_, 6, kBody.c_str(), -1, SQLITE_STATIC);
      sqlite3_step(stmt_);
      // A stepped statement has to be reset before it can be bound and run for the next row.
      sqlite3_reset(stmt_);
    } else {
      // The array holds only pointers, so this string must stay alive until the call returns. With
      // null lengths and formats libpq reads every value as null-terminated text.
      const std::string when = std::to_string(at);
      const char* values[] = {project.c_str(), name.c_str(), uuid.c_str(), id.c_str(), when.c_str(), kBody.c_str()};
      PQclear(PQexecPrepared(pg_, "ins", 6, values, nullptr, nullptr, 0));
    }
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  PGconn* pg_ = nullptr;
};

// Each iteration times a batch over HTTP and then a batch of bare inserts, so both sides meet much
// the same state of the machine. The two sides write to separate databases, and neither makes the
// other's tables grow.
void BM_HttpVersusBareInsert(benchmark::State& state, const std::string& engine) {
  std::string whyNot;
  const std::string httpDb = NewLocation(engine, whyNot);
  // An empty location means the engine cannot be used here, and whyNot holds the reason shown for
  // the skip.
  if (httpDb.empty()) {
    state.SkipWithError(whyNot.c_str());
    return;
  }
  const std::string bareDb = NewLocation(engine, whyNot);
  ServerProcess server(httpDb, {"--rate", "0"});
  auto client = server.Client();
  BareInserter bare(bareDb);
  const std::string player = HexId(0xbe, 1);
  // One counter numbers the records of both sides and is not reset between iterations: HTTP takes
  // 1 to 200, the bare loop 201 to 400, then HTTP 401 to 600. A repeated id would be dropped as a
  // conflict, and the bare loop would be timing inserts that store nothing.
  uint64_t next = 0;
  double httpSeconds = 0, bareSeconds = 0;
  int failed = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      auto res = Send(*client, {"event", player, kBody, HexId(1, ++next)});
      // A missing response is tested first, because there is no status to read from it.
      failed += !res || res->status != 201;
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      ++next;
      // The remainder keeps the time within 999 of kAt: record 201 gets kAt + 201, record 1000
      // gets kAt again.
      bare.Insert(player, HexId(2, next), kAt + static_cast<int64_t>(next) % 1000);
    }
    const auto t2 = Clock::now();
    httpSeconds += std::chrono::duration<double>(t1 - t0).count();
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    // Only the HTTP batch counts as the benchmark's time; the bare time shows up in the counters
    // alone.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double n = static_cast<double>(state.iterations()) * kBatch;
  state.SetItemsProcessed(static_cast<int64_t>(n));
  state.counters["http_per_s"] = n / httpSeconds;
  state.counters["bare_per_s"] = n / bareSeconds;
  // The record count cancels out of the two rates. With 200 records in 0.10 s over HTTP and 0.02 s
  // bare, the rates are 2,000 and 10,000 a second and the ratio is 0.2.
  state.counters["ratio"] = bareSeconds / httpSeconds;  // HTTP rate / bare rate
  state.counters["failed"] = failed;
}

// 50 clients x 2,000 records, every one with its own record id, all at once.
void BM_LoadRun(benchmark::State& state, const std::string& engine) {
  constexpr int kClients = 50, kPerClient = 2000;
  std::string whyNot;
  const std::string db = NewLocation(engine, whyNot);
  if (db.empty()) {
    state.SkipWithError(whyNot.c_str());
    return;
  }
  ServerProcess server(db, {"--rate", "0", "--threads", "64"});
  for (auto _ : state) {
    // The outer vector gets its full size before the threads start, and each thread touches only
    // its own element, so the latencies need no lock.
    std::vector<std::vector<double>> latencies(kClients);
    std::atomic<int> failed{0};
    std::mutex failureMutex;
    std::map<std::string, int> failures;
    std::vector<std::thread> clients;
    const auto t0 = Clock::now();
    for (int c = 0; c < kClients; ++c) {
      // The client number is captured by value because the loop goes on changing it. The rest is
      // captured by reference and stays alive until the joins below.
      clients.emplace_back([&, c] {
        auto client = server.Client();
        const std::string player = HexId(0x10ad, static_cast<uint64_t>(c));
        latencies[c].reserve(kPerClient);
        for (int i = 0; i < kPerClient; ++i) {
          const auto s = Clock::now();
          auto res = Send(*client,
                          {"event", player, kBody, HexId(static_cast<uint64_t>(c) + 1, static_cast<uint64_t>(i))});
          // The time is recorded for failed requests too, so they are part of the percentiles.
          latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - s).count());
          if (!res || res->status != 201) {
            ++failed;
            std::lock_guard lock(failureMutex);
            // Failures are grouped by outcome, by first or later request and by whole
            // milliseconds, cut off rather than rounded: 12.9 ms is counted under 12.
            ++failures[(res ? "status " + std::to_string(res->status) : httplib::to_string(res.error())) +
                       (i == 0 ? " (first request)" : " (later request)") + " after " +
                       std::to_string(static_cast<int>(latencies[c].back())) + " ms"];
          }
        }
      });
    }
    // After the joins no thread writes any more, so the latencies and the failure map can be read
    // without the lock.
    for (auto& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);

    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto store = OpenRecordStore(db);
    std::set<std::string> ids;
    int64_t rows = 0;
    store->ForEachInRange("pelmora", 0, INT64_MAX, [&](const pel::logserver::StoredRecord& r) {
      ++rows;
      ids.insert(r.recordId);
    });
    const int64_t sent = int64_t{kClients} * kPerClient;
    state.counters["records"] = static_cast<double>(sent);
    // Lost compares what was sent with the distinct ids, doubled the rows with the distinct ids.
    // With 100,000 sent, 100,001 rows and 99,998 ids, 2 are lost and 3 doubled.
    state.counters["lost"] = static_cast<double>(sent - static_cast<int64_t>(ids.size()));
    state.counters["doubled"] = static_cast<double>(rows - static_cast<int64_t>(ids.size()));
    state.counters["failed"] = failed.load();
    state.counters["per_s"] = static_cast<double>(sent) / seconds;
    state.counters["p50_ms"] = all[all.size() / 2];
    // With 100,000 sorted latencies this is index 99,000, and the median above is index 50,000.
    state.counters["p99_ms"] = all[all.size() * 99 / 100];
    std::printf(
        "load run (%s): %lld records from %d clients in %.2f s: %.0f records/s, p50 %.2f ms, "
        "p99 %.2f ms; lost %lld, doubled %lld, failed %d\n",
        engine.c_str(), static_cast<long long>(sent), kClients, seconds, static_cast<double>(sent) / seconds,
        all[all.size() / 2], all[all.size() * 99 / 100],
        static_cast<long long>(sent - static_cast<int64_t>(ids.size())),
        static_cast<long long>(rows - static_cast<int64_t>(ids.size())), failed.load());
    for (const auto& [what, count] : failures) std::printf("  failed: %d x %s\n", count, what.c_str());
  }
}

}  // namespace

// With manual time the two seconds are counted in HTTP time alone, so a run takes longer than that
// by the bare batches.
BENCHMARK_CAPTURE(BM_HttpVersusBareInsert, sqlite, std::string("sqlite"))->UseManualTime()->MinTime(2);
BENCHMARK_CAPTURE(BM_HttpVersusBareInsert, postgresql, std::string("postgresql"))->UseManualTime()->MinTime(2);
// One iteration is a must: the database is made once before the loop and the record ids start over
// in each pass, so a second pass would send ids that are already stored.
BENCHMARK_CAPTURE(BM_LoadRun, sqlite, std::string("sqlite"))->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_LoadRun, postgresql, std::string("postgresql"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The environment is set before any benchmark can start a cluster. The final 0 of setenv keeps a
// value the caller has already set.
int main(int argc, char** argv) {
  // The PostgreSQL cluster commits durably, as a maker's would, so the bare loop and the server
  // pay the same for each commit.
  setenv("PEL_PG_FSYNC", "on", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
