// The log server's reports over a year of a successful game: 10,000,000 records (PEL_REPORT_RECORDS
// to change) of 50,000 players spread over 365 days, on SQLite and on PostgreSQL (fsync on).
// Measured through HTTP on the real server: the first report (which makes every day's digest),
// then the report JSON and the page over the whole year (`json_ms`, `page_ms`, the median of a
// few), the server's peak memory after 8 reports at once (`server_peak_mb`), and records/s from
// 64 connections alone and while 8 clients ask for reports without pause (`ingest_ratio`,
// with / without, the median of a few rounds).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "LoadClient.h"
#include "servers/logserver/Clock.h"
#include "servers/logserver/LogServerFixture.h"  // tests/servers/logserver
#include "servers/logserver/RecordStore.h"

namespace {

using pel::logserver::DayToDate;
using pel::logserver::kMillisPerDay;
using pel::logserver::OpenRecordStore;
using pel::logserver::test::HexId;
using pel::logserver::test::ServerProcess;
using Clock = std::chrono::steady_clock;

constexpr int kDays = 365, kPlayers = 50'000;
const int64_t kFirstDay = *pel::logserver::DateToDay("2026-01-01");

int64_t RecordCount() {
  const char* n = std::getenv("PEL_REPORT_RECORDS");
  return n ? std::atoll(n) : 10'000'000;
}

// The i-th record of the year: a player who has installed by its day, and a mix of the game's
// record kinds.
struct Generated {
  const char* name;
  std::string uuid, body;
  int64_t at;
};
Generated Make(int64_t i, int64_t count) {
  const int64_t day = i * kDays / count;
  const int64_t installed = std::max<int64_t>(1, (day + 1) * kPlayers / kDays);
  const uint64_t mix = static_cast<uint64_t>(i) * 2654435761u;
  const int64_t player = static_cast<int64_t>(mix % static_cast<uint64_t>(installed));
  Generated g{"event", HexId(0x9a7e, static_cast<uint64_t>(player)), "",
              (kFirstDay + day) * kMillisPerDay + static_cast<int64_t>(mix % 86'000'000)};
  const int64_t level = (i / 10) % 33 + 1;
  switch (i % 10) {
    case 0:
      g.name = "login";
      g.body = R"({"times":1,"version":"1.)" + std::to_string(day / 60) + R"(.0"})";
      break;
    case 1:
      g.name = "playTime";
      g.body = R"({"playTime":)" + std::to_string(30 + mix % 600) + "}";
      break;
    case 2:
    case 3: g.body = R"({"eventKey":"start_stage","arg1":")" + std::to_string(level) + "\"}"; break;
    case 4:
    case 5:
      g.body = R"({"eventKey":"end_stage","arg1":")" + std::to_string(level) + R"(","arg2":")" +
               std::to_string(20 + mix % 90) + "\"}";
      break;
    case 6:
      g.name = "ads";
      g.body = R"({"adsId":"NextLevel","wakeUp":2,"wakeUpSucess":1,"finish":1})";
      break;
    case 9:
      // A level the player made: its start or, every other time, its win.
      g.body = (i / 10) % 2
                   ? R"({"eventKey":"user_level_end","arg1":"My level )" + std::to_string(player % 7) +
                         R"(","arg2":")" + std::to_string(15 + mix % 200) + "\"}"
                   : R"({"eventKey":"user_level_start","arg1":"My level )" + std::to_string(player % 7) + "\"}";
      break;
    default: g.body = R"({"eventKey":"hint)" + std::to_string(i % 3) + R"(_click","arg1":"1"})";
  }
  return g;
}

// Writes the year straight into the database, bypassing HTTP (that is measured elsewhere), and
// marks its days for the digests.
void Fill(const std::string& db) {
  const int64_t count = RecordCount();
  {
    auto store = OpenRecordStore(db);  // the schema; on PostgreSQL also one table a day
    for (int d = 0; d < kDays; ++d) {
      store->Insert(
          {"pelmora", "register", HexId(0x9a7e, 0), "", (kFirstDay + d) * kMillisPerDay + 1, R"({"device":"phone"})"});
    }
  }
  if (db.rfind("sqlite:", 0) == 0) {
    sqlite3* conn = nullptr;
    sqlite3_open(db.substr(7).c_str(), &conn);
    sqlite3_exec(conn, "PRAGMA synchronous=OFF; BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(conn,
                       "INSERT INTO records (project, name, uuid, record_id, received_at, dated_at, body)"
                       " VALUES ('pelmora', ?, ?, NULL, ?, ?, ?)",
                       -1, &s, nullptr);
    for (int64_t i = 0; i < count; ++i) {
      const Generated g = Make(i, count);
      sqlite3_bind_text(s, 1, g.name, -1, SQLITE_STATIC);
      sqlite3_bind_text(s, 2, g.uuid.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(s, 3, g.at);
      sqlite3_bind_int64(s, 4, g.at);
      sqlite3_bind_text(s, 5, g.body.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(conn, "UPDATE day_marks SET mark = mark + 1000000; COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(conn);
    return;
  }
  PGconn* conn = PQconnectdb(db.c_str());
  PQclear(PQexec(conn, "COPY records (project, name, uuid, received_at, dated_at, body) FROM STDIN"));
  std::string chunk;
  for (int64_t i = 0; i < count; ++i) {
    const Generated g = Make(i, count);
    chunk += std::string("pelmora\t") + g.name + "\t" + g.uuid + "\t" + std::to_string(g.at) + "\t" +
             std::to_string(g.at) + "\t" + g.body + "\n";  // the bodies hold no tab, newline or backslash
    if (chunk.size() > (1 << 20)) {
      PQputCopyData(conn, chunk.data(), static_cast<int>(chunk.size()));
      chunk.clear();
    }
  }
  PQputCopyData(conn, chunk.data(), static_cast<int>(chunk.size()));
  PQputCopyEnd(conn, nullptr);
  PQclear(PQgetResult(conn));
  PQclear(PQexec(conn, "UPDATE day_marks SET mark = mark + 1000000"));
  PQclear(PQexec(conn, "VACUUM ANALYZE"));
  PQfinish(conn);
}

double MemoryMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
}

std::string IngestRequest(int c, uint64_t n) {
  const std::string body = R"({"eventKey":"hint1_click","arg1":"1"})";
  return "POST /log/pelmora/event/" + HexId(0x1a7e, static_cast<uint64_t>(c)) +
         " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nX-Record-Id: " +
         HexId(static_cast<uint64_t>(c) + 1, n + (uint64_t{1} << 40)) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

double IngestRate(int port, const char* prefix) {
  pel::bench::LoadSettings s;
  s.port = port;
  s.sourceAddresses.clear();
  for (int i = 1; i <= 8; ++i) s.sourceAddresses.push_back(prefix + std::to_string(i));
  s.connections = 64;
  s.seconds = 5;
  s.rampSeconds = 0.2;
  s.request = IngestRequest;
  const auto r = pel::bench::RunLoad(s);
  return static_cast<double>(r.answered) / r.seconds;
}

void BM_YearReport(benchmark::State& state, const std::string& engine) {
  std::string whyNot;
  const std::string db = pel::logserver::test::NewStoreLocation(engine, whyNot);
  if (db.empty()) {
    state.SkipWithError(whyNot.c_str());
    return;
  }
  const auto f0 = Clock::now();
  Fill(db);
  const double fillSeconds = std::chrono::duration<double>(Clock::now() - f0).count();
  ServerProcess server(db, {"--rate", "0"});
  const std::string query = "?from=" + DayToDate(kFirstDay) + "&to=" + DayToDate(kFirstDay + kDays - 1);
  const httplib::Headers auth = {{"Authorization", "Bearer test-report-token"}};
  auto client = server.Client();
  client->set_read_timeout(600);
  auto timed = [&](const std::string& path) {
    const auto t0 = Clock::now();
    auto res = client->Get((path + query).c_str(), auth);
    if (!res || res->status != 200) state.SkipWithError("report refused");
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  const double firstMs = timed("/api/report");
  for (auto _ : state) {
    std::vector<double> json, page;
    for (int i = 0; i < 5; ++i) {
      json.push_back(timed("/api/report"));
      page.push_back(timed("/"));
    }
    std::sort(json.begin(), json.end());
    std::sort(page.begin(), page.end());
    state.SetIterationTime(json[2] / 1000.0);
    state.counters["json_ms"] = json[2];
    state.counters["page_ms"] = page[2];

    // Ingestion alone and beside 8 clients asking for reports without pause, in rounds that
    // take turns which goes first (PEL_REPORT_ROUNDS, default 3), so a load that shifts on a
    // shared machine falls on both halves; the ratio is the median of the rounds'.
    const char* roundsText = std::getenv("PEL_REPORT_ROUNDS");
    const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 3);
    std::vector<double> alones, besides, ratios;
    int reportsMade = 0;
    for (int round = 0; round < rounds; ++round) {
      double alone = 0, beside = 0;
      auto besideReports = [&] {
        std::atomic<bool> done{false};
        std::atomic<int> reports{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < 8; ++r) {
          readers.emplace_back([&] {
            auto c = server.Client();
            c->set_read_timeout(600);
            while (!done) {
              if (auto res = c->Get(("/api/report" + query).c_str(), auth); res && res->status == 200) ++reports;
            }
          });
        }
        const double rate = IngestRate(server.port(), "127.0.11.");
        done = true;
        for (auto& t : readers) t.join();
        reportsMade += reports.load();
        return rate;
      };
      if (round % 2 == 0) {
        alone = IngestRate(server.port(), "127.0.10.");
        beside = besideReports();
      } else {
        beside = besideReports();
        alone = IngestRate(server.port(), "127.0.10.");
      }
      alones.push_back(alone);
      besides.push_back(beside);
      ratios.push_back(beside / alone);
      std::printf("  round %d: ingestion %.0f/s alone, %.0f/s beside reports, ratio %.3f\n", round + 1, alone, beside,
                  beside / alone);
    }
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    const double alone = median(alones), beside = median(besides), ratio = median(ratios);
    state.counters["ingest_alone_per_s"] = alone;
    state.counters["ingest_beside_reports_per_s"] = beside;
    state.counters["ingest_ratio"] = ratio;
    state.counters["server_peak_mb"] = MemoryMb(server.pid());
    std::printf(
        "%s, %lld records over %d days (filled in %.0f s): first report (makes the digests) %.0f ms; "
        "report JSON %.1f ms, page %.1f ms (medians of 5); ingestion %.0f/s alone, %.0f/s beside 8 "
        "clients asking for reports (%d reports made), median ratio of %d rounds %.3f; server peak memory %.0f MB\n",
        engine.c_str(), static_cast<long long>(RecordCount()), kDays, fillSeconds, firstMs, json[2], page[2], alone,
        beside, reportsMade, rounds, ratio, MemoryMb(server.pid()));
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_YearReport, sqlite, std::string("sqlite"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_YearReport, postgresql, std::string("postgresql"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The PostgreSQL cluster commits durably, as a maker's would.
  setenv("PEL_PG_FSYNC", "on", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
