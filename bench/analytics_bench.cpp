// The cost of tracing one game event through the SDK (bridge, analytics facade, the log server
// client's record and its durable outbox write, the outside analytics stand-in) against the
// yardstick of a bare SQLite insert of the same bytes, committed with the same durability (WAL,
// synchronous=FULL, one transaction per record) in the same folder. Reports both times and
// their ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Reachability.h"
#include "sdk/core/VantuSDK.h"

namespace {
using Clock = std::chrono::steady_clock;

std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-bench-XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// The body the client stores for the traced event below.
constexpr const char* kBody = R"({"eventKey":"start_stage","arg1":"12"})";

struct BareTable {
  explicit BareTable(const std::string& file) {
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE t(seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, name TEXT, uuid TEXT, body TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO t(id, name, uuid, body) VALUES(?1, ?2, ?3, ?4)", -1, &insert, nullptr);
  }
  ~BareTable() {
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  void Insert() {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_text(insert, 1, "0123456789abcdef0123456789abcdef", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, "event", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, "fedcba9876543210fedcba9876543210", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, kBody, -1, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
};

void BM_TraceEventAgainstBareSqliteInsert(benchmark::State& state) {
  pel::Debug::SetConsoleEnabled(false);
  const std::string dir = MakeTempDir();
  double traced = 0, bare = 0;
  long long n = 0;
  {
    pel::RuntimeOptions o;
    o.dataDir = dir;
    pel::Runtime rt(o);
    // Offline, so the records stay in the outbox and nothing but the writes is measured.
    pel::Reachability::Override(pel::NotReachable);
    VantuSDK::Init();
    BareTable table(dir + "/bare.sqlite");
    const VantuSDK::TraceData data = {{"stageid", "12"}};
    for (auto _ : state) {
      const auto t0 = Clock::now();
      VantuSDK::TraceEvent("start_stage", data);
      const auto t1 = Clock::now();
      table.Insert();
      const auto t2 = Clock::now();
      traced += std::chrono::duration<double>(t1 - t0).count();
      bare += std::chrono::duration<double>(t2 - t1).count();
      ++n;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.counters["trace_us"] = 1e6 * traced / static_cast<double>(n);
  state.counters["bare_insert_us"] = 1e6 * bare / static_cast<double>(n);
  state.counters["ratio"] = traced / bare;
}
BENCHMARK(BM_TraceEventAgainstBareSqliteInsert)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
