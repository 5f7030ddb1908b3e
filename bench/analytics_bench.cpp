// The analytics client's cost to the game's frame.
//
// BM_EventsInOneFrame/N: N game events traced through the SDK (bridge, analytics facade, the
// log server client's record, the outside analytics stand-in) and the frame that ends with
// their outbox write, against the yardstick of one bare SQLite transaction of the same N rows
// with the same durability (WAL, synchronous=FULL) in the same folder. Reports both times and
// their ratio (goal for N = 100: at most 2).
//
// BM_FramesAgainstAServer/<kind>: frames per second of a run that traces an event every frame
// and flushes at a focus loss every two seconds, against a log server that answers normally,
// redirects (301), always answers 503, answers only after 3 s, accepts and never answers, or is
// not there; each reported with its ratio to the normal server's run (the frame never waits on
// the network, so all stay near 1).
//
//   bench_analytics_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Reachability.h"
#include "sdk/analytics/LogServerPeer.h"
#include "sdk/analytics/PelmoraAnalytics.h"
#include "sdk/core/VantuSDK.h"
#include "sdk/core/VantuSDKConfig.h"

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
    sqlite3_exec(db,
                 "CREATE TABLE t(seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT, name TEXT, uuid TEXT, body TEXT, "
                 "ads_pos TEXT, attempts INTEGER NOT NULL DEFAULT 0)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO t(id, name, uuid, body, ads_pos, attempts) VALUES(?1, ?2, ?3, ?4, NULL, 0)", -1,
                       &insert, nullptr);
  }
  ~BareTable() {
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  // One transaction of rows rows.
  void Insert(int rows) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i) {
      sqlite3_bind_text(insert, 1, "0123456789abcdef0123456789abcdef", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, "event", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, "fedcba9876543210fedcba9876543210", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, kBody, -1, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
};

void BM_EventsInOneFrame(benchmark::State& state) {
  pel::Debug::SetConsoleEnabled(false);
  const int events = static_cast<int>(state.range(0));
  const std::string dir = MakeTempDir();
  double traced = 0, bare = 0;
  long long n = 0;
  {
    pel::RuntimeOptions o;
    o.dataDir = dir;
    o.headless = true;
    pel::Runtime rt(o);
    // Offline, so the records stay in the outbox and nothing but the writes is measured.
    pel::Reachability::Override(pel::NotReachable);
    VantuSDKConfig::Instance()->vantuOutboxMaxRecords = 0;
    VantuSDK::Init();
    rt.Frame(1.0 / 60);
    BareTable table(dir + "/bare.sqlite");
    const VantuSDK::TraceData data = {{"stageid", "12"}};
    for (auto _ : state) {
      const auto t0 = Clock::now();
      for (int i = 0; i < events; ++i) VantuSDK::TraceEvent("start_stage", data);
      rt.Frame(1.0 / 60);
      const auto t1 = Clock::now();
      table.Insert(events);
      const auto t2 = Clock::now();
      traced += std::chrono::duration<double>(t1 - t0).count();
      bare += std::chrono::duration<double>(t2 - t1).count();
      ++n;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.counters["frame_us"] = 1e6 * traced / static_cast<double>(n);
  state.counters["bare_transaction_us"] = 1e6 * bare / static_cast<double>(n);
  state.counters["ratio"] = traced / bare;
}
BENCHMARK(BM_EventsInOneFrame)->Arg(1)->Arg(100)->Iterations(300)->Unit(benchmark::kMicrosecond);

enum class ServerKind { Normal, Redirect, Always503, Slow, Silent, Absent };
const char* KindName(ServerKind k) {
  switch (k) {
    case ServerKind::Normal: return "normal";
    case ServerKind::Redirect: return "301";
    case ServerKind::Always503: return "503";
    case ServerKind::Slow: return "slow";
    case ServerKind::Silent: return "silent";
    case ServerKind::Absent: return "absent";
  }
  return "";
}

std::map<ServerKind, double>& FramesPerSecond() {
  static std::map<ServerKind, double> fps;
  return fps;
}

// Frames of a run against one server, as fast as they go (no pacing), each tracing one event.
double RunFrames(const std::string& address, int frames) {
  const std::string dir = MakeTempDir();
  double seconds = 0;
  {
    pel::RuntimeOptions o;
    o.dataDir = dir;
    o.headless = true;
    pel::Runtime rt(o);
    pel::Reachability::Override(pel::ReachableViaLocalAreaNetwork);
    VantuSDKConfig::Instance()->vantuServerAddress = address;
    VantuSDKConfig::Instance()->vantuQuitSendSeconds = 0;
    VantuSDK::Init();
    const VantuSDK::TraceData data = {{"stageid", "12"}};
    const auto t0 = Clock::now();
    for (int f = 1; f <= frames; ++f) {
      VantuSDK::TraceEvent("start_stage", data);
      if (f % 120 == 0) {
        rt.SendApplicationFocus(false);
        rt.SendApplicationFocus(true);
      }
      rt.Frame(1.0 / 60);
    }
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return frames / seconds;
}

void BM_FramesAgainstAServer(benchmark::State& state) {
  pel::Debug::SetConsoleEnabled(false);
  const auto kind = static_cast<ServerKind>(state.range(0));
  pel::test::LogServerPeer peer;
  pel::test::SilentPort silent;
  std::string address;
  if (kind == ServerKind::Silent) {
    address = "http://127.0.0.1:" + std::to_string(silent.port());
  } else if (kind == ServerKind::Absent) {
    address = "http://127.0.0.1:" + std::to_string(pel::test::ClosedPort());
  } else {
    peer.Start();
    address = peer.Address();
    peer.SetPolicy([kind, a = address](const pel::test::ReceivedRecord&) -> pel::test::PeerAnswer {
      switch (kind) {
        case ServerKind::Redirect: return {301, a + "/moved"};
        case ServerKind::Always503: return {503};
        case ServerKind::Slow: return {200, "", 3000};
        default: return {200};
      }
    });
  }
  double fps = 0;
  for (auto _ : state) fps = RunFrames(address, 1200);
  FramesPerSecond()[kind] = fps;
  state.counters["fps"] = fps;
  state.SetLabel(KindName(kind));
  const auto normal = FramesPerSecond().find(ServerKind::Normal);
  if (normal != FramesPerSecond().end() && normal->second > 0) state.counters["ratio_to_normal"] = fps / normal->second;
  peer.Stop();
}
BENCHMARK(BM_FramesAgainstAServer)
    ->DenseRange(static_cast<int>(ServerKind::Normal), static_cast<int>(ServerKind::Absent))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
