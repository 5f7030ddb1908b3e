// The log server under the load of a game that succeeds, driven by an event-driven load client
// of our own (bench/LoadClient.h) on loopback:
// - KeptConnections: 10,000 keep-alive clients, each sending one record a second for 60 s
//   (PEL_LOAD_SECONDS to change), from 100 loopback addresses: every record answered and stored
//   once, the latency from each record's due time to its answer, the server's memory;
// - SlowConnections: 1,000 connections that send a request a byte every 2 s, and meanwhile a
//   player's records, answered one after another: their latency;
// - VersusNginx: the records/s 64 closed-loop connections get from the server against nginx
//   answering `return 201` to the same requests (the HTTP limit of this machine), as a ratio;
//   the PostgreSQL cluster runs with fsync on;
// - BehindNginx: three servers on one PostgreSQL database behind the shipped nginx
//   configuration, 1,000 clients, one server killed halfway: nothing lost, nothing doubled.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "LoadClient.h"
#include "servers/logserver/LogServerFixture.h"  // tests/servers/logserver
#include "servers/logserver/RecordStore.h"

namespace {

using pel::bench::LoadResult;
using pel::bench::LoadSettings;
using pel::bench::RunLoad;
using pel::logserver::OpenRecordStore;
using pel::logserver::test::FreePort;
using pel::logserver::test::HexId;
using pel::logserver::test::NginxProcess;
using pel::logserver::test::ServerProcess;

const std::string kBody = R"({"eventKey":"end_stage","arg1":"12","arg2":"37"})";

// Builds the whole request as raw bytes. The same client and number always give the same record
// id, so a request sent again can be recognised as the same record. The ids of different clients
// cannot meet, as client 0 uses 1 as the first part, client 1 uses 2, and so on. Content-Length is
// taken from the body and stays right if the body changes.
std::string RecordRequest(int c, uint64_t n) {
  return "POST /log/pelmora/event/" + HexId(0x10ad, static_cast<uint64_t>(c)) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nX-Record-Id: " +
         HexId(static_cast<uint64_t>(c) + 1, n) + "\r\nContent-Length: " + std::to_string(kBody.size()) + "\r\n\r\n" +
         kBody;
}

std::vector<std::string> Addresses(const char* prefix, int count) {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// "VmHWM" (peak) or "VmRSS" (now) of a process, in MB.
double MemoryMb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // The extra 1 steps over the colon, or over the tab when the field was given with its colon;
    // strtod skips the remaining blanks. The kernel reports kB, so 204800 becomes 200 MB. A
    // process that is gone or a field that is not found gives 0.
    if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field) + 1, nullptr) / 1024.0;
  }
  return 0;
}

double Seconds() {
  const char* s = std::getenv("PEL_LOAD_SECONDS");
  // Text that is not a number gives 0 seconds, not the default.
  return s ? std::atof(s) : 60.0;
}

std::string NewLocation(const std::string& engine, std::string& whyNot) {
  return pel::logserver::test::NewStoreLocation(engine, whyNot);
}

// Rows and distinct record ids stored.
std::pair<int64_t, int64_t> Stored(const std::string& db) {
  auto store = OpenRecordStore(db);
  // The set folds repeated ids into one while rows counts each of them, so the difference between
  // the two results is the number of surplus rows.
  std::set<std::string> ids;
  int64_t rows = 0;
  store->ForEachInRange("pelmora", 0, INT64_MAX, [&](const pel::logserver::StoredRecord& r) {
    ++rows;
    ids.insert(r.recordId);
  });
  return {rows, static_cast<int64_t>(ids.size())};
}

// Puts one load result into the counters and on the console. The counter names are fixed, so a
// second call in the same benchmark replaces the values of the first.
void Report(benchmark::State& state, const char* what, const LoadResult& r) {
  uint64_t ok = 0;
  // Integer division groups the statuses by their hundreds: 201 / 100 is 2 and counts, 503 / 100
  // is 5 and does not.
  for (const auto& [status, count] : r.statuses) ok += status / 100 == 2 ? count : 0;
  state.counters["sent"] = static_cast<double>(r.sent);
  state.counters["answered_2xx"] = static_cast<double>(ok);
  state.counters["resends"] = static_cast<double>(r.resends);
  state.counters["per_s"] = static_cast<double>(r.answered) / r.seconds;
  state.counters["p50_ms"] = r.Percentile(50);
  state.counters["p99_ms"] = r.Percentile(99);
  state.counters["max_ms"] = r.Percentile(100);
  std::printf("%s: %llu sent, %llu answered 2xx, %llu sent again, %.0f/s, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
              what, static_cast<unsigned long long>(r.sent), static_cast<unsigned long long>(ok),
              static_cast<unsigned long long>(r.resends), static_cast<double>(r.answered) / r.seconds, r.Percentile(50),
              r.Percentile(99), r.Percentile(100));
  for (const auto& [status, count] : r.statuses) {
    if (status / 100 != 2) std::printf("  status %d: %llu\n", status, static_cast<unsigned long long>(count));
  }
}

void BM_KeptConnections(benchmark::State& state, const std::string& engine) {
  std::string whyNot;
  const std::string db = NewLocation(engine, whyNot);
  if (db.empty()) {
    state.SkipWithError(whyNot.c_str());
    return;
  }
  // The limit is raised before the server starts because a child process inherits it, and each
  // connection takes a descriptor at both ends.
  pel::bench::RaiseFileLimit();
  ServerProcess server(db, {"--rate", "0"});
  for (auto _ : state) {
    LoadSettings s;
    s.port = server.port();
    // 10,000 connections over 100 addresses make 100 for each address.
    s.sourceAddresses = Addresses("127.0.5.", 100);
    s.connections = 10'000;
    // At one record a second each, the clients offer about 10,000 records a second, or some
    // 600,000 in the default 60 s.
    s.perSecond = 1;
    s.seconds = Seconds();
    s.rampSeconds = 5;
    s.request = RecordRequest;
    const LoadResult r = RunLoad(s);
    state.SetIterationTime(r.seconds);
    const auto [rows, ids] = Stored(db);
    Report(state, ("10,000 kept connections (" + engine + ")").c_str(), r);
    // What was sent is compared with the distinct ids in the database, not with the answers, so a
    // record that was answered but not stored counts as lost.
    state.counters["lost"] = static_cast<double>(static_cast<int64_t>(r.sent) - ids);
    state.counters["doubled"] = static_cast<double>(rows - ids);
    // This has to be read while the server still runs, since its /proc entry goes away with the
    // process.
    state.counters["server_peak_mb"] = MemoryMb(server.pid(), "VmHWM:");
    std::printf("  stored %lld rows, %lld distinct; server memory peak %.0f MB, now %.0f MB\n",
                static_cast<long long>(rows), static_cast<long long>(ids), MemoryMb(server.pid(), "VmHWM:"),
                MemoryMb(server.pid(), "VmRSS:"));
  }
}

void BM_SlowConnections(benchmark::State& state) {
  std::string whyNot;
  const std::string db = NewLocation("sqlite", whyNot);
  pel::bench::RaiseFileLimit();
  ServerProcess server(db, {"--rate", "0"});
  for (auto _ : state) {
    // 1,000 clients from 100 addresses, each sending its request a byte every 2 s.
    std::atomic<bool> done{false};
    // This thread owns the slow sockets, which close when it ends. It uses blocking calls only, so
    // the io_context is needed to create the sockets but is never run.
    std::thread slow([&] {
      namespace net = boost::asio;
      net::io_context ioc;
      std::vector<std::unique_ptr<net::ip::tcp::socket>> sockets;
      const auto from = Addresses("127.0.6.", 100);
      for (int i = 0; i < 1000; ++i) {
        auto sock = std::make_unique<net::ip::tcp::socket>(ioc);
        boost::system::error_code ec;
        sock->open(net::ip::tcp::v4(), ec);
        // Binding before connecting fixes the source address, and port 0 lets the kernel choose
        // the port. The calls take an error code because an exception leaving a thread would end
        // the program.
        sock->bind({net::ip::make_address(from[static_cast<size_t>(i) % from.size()]), 0}, ec);
        sock->connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.port())}, ec);
        sockets.push_back(std::move(sock));
      }
      const std::string text = RecordRequest(0, 0);
      // Every round sends the same single byte of the request on each socket. After the last byte
      // the remainder wraps to 0 and the same request starts again on the same connection.
      for (size_t at = 0; !done; ++at) {
        for (auto& s : sockets) {
          boost::system::error_code ec;
          if (s->is_open()) s->write_some(net::buffer(text.data() + at % text.size(), 1), ec);
        }
        // Twenty naps of 100 ms make the 2 s between bytes, and checking the flag at each nap
        // keeps the join from waiting for the full pause.
        for (int i = 0; i < 20 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    std::this_thread::sleep_for(std::chrono::seconds(3));  // all of them open and trickling
    LoadSettings s;
    s.port = server.port();
    s.connections = 1;
    // One connection at 20 records a second for 5 s gives about 100 latencies to take the
    // percentiles from.
    s.perSecond = 20;
    s.seconds = 5;
    s.rampSeconds = 0;
    // The connection number is ignored and 7 used instead, so these records have another player
    // and other ids than the slow requests, which are built with 0.
    s.request = [](int, uint64_t n) { return RecordRequest(7, n); };
    const LoadResult r = RunLoad(s);
    // The flag must be set before the join, or the slow loop would never end.
    done = true;
    slow.join();
    state.SetIterationTime(r.seconds);
    Report(state, "a player's records beside 1,000 slow connections", r);
  }
}

// Context switches of all of a process's threads so far: a record that wakes fewer threads on
// its way costs fewer.
double ContextSwitches(pid_t pid) {
  // Sums the counts over the folders in /proc/<pid>/task, one for each live thread. A thread that
  // has ended takes its count with it, so the difference between two readings is exact only if the
  // threads stay the same.
  double total = 0;
  std::error_code ec;
  // With the error code, a process that no longer exists gives an empty listing and a total of 0
  // instead of an exception.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "status");
    std::string line;
    while (std::getline(in, line)) {
      // Searching inside the line catches both the voluntary and the nonvoluntary count, whose
      // names share this ending.
      if (line.find("ctxt_switches:") != std::string::npos)
        total += std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    }
  }
  return total;
}

// The cluster's WAL counters: flushes to disk and bytes written, so a run can say how many
// records each flush carried (the disk's flush time bounds a closed loop of answers after commit).
struct WalCounters {
  // These are running totals of the whole cluster, so only the difference between two readings
  // describes a run.
  double flushes = 0, bytes = 0, flushMs = 0;
};

// Returns zeros for SQLite and whenever the connection or the query fails. The caller then sees no
// increase in flushes and leaves out the WAL figures.
WalCounters ReadWal(const std::string& db) {
  WalCounters w;
  if (db.rfind("postgresql://", 0) != 0) return w;
  PGconn* conn = PQconnectdb(db.c_str());
  if (PQstatus(conn) == CONNECTION_OK) {
    // PostgreSQL fills wal_sync_time only when track_wal_io_timing is on; otherwise it stays 0.
    // The column is in milliseconds.
    PGresult* r = PQexec(conn, "SELECT wal_sync, wal_bytes, wal_sync_time FROM pg_stat_wal");
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
      w.flushes = std::atof(PQgetvalue(r, 0, 0));
      w.bytes = std::atof(PQgetvalue(r, 0, 1));
      w.flushMs = std::atof(PQgetvalue(r, 0, 2));
    }
    PQclear(r);
  }
  // PQfinish is due even after a failed connection, because libpq allocates the connection object
  // either way.
  PQfinish(conn);
  return w;
}

// Closed-loop records/s from 64 connections against a port.
LoadResult Throughput(int port, double seconds) {
  LoadSettings s;
  s.port = port;
  // 64 connections over 8 addresses make 8 for each. The nginx run and the server run both come
  // through here, so their settings differ in the port alone.
  s.sourceAddresses = Addresses("127.0.7.", 8);
  s.connections = 64;
  s.perSecond = 0;
  s.seconds = seconds;
  s.rampSeconds = 0.2;
  s.request = RecordRequest;
  return RunLoad(s);
}

void BM_VersusNginx(benchmark::State& state, const std::string& engine) {
  std::string whyNot;
  if (!NginxProcess::Available(whyNot)) {
    state.SkipWithError(whyNot.c_str());
    return;
  }
  const std::string db = NewLocation(engine, whyNot);
  if (db.empty()) {
    state.SkipWithError(whyNot.c_str());
    return;
  }
  // The port is chosen first because both the configuration text and the process object need it.
  const int nginxPort = FreePort();
  // nginx closes a connection after keepalive_requests requests, so the high value keeps
  // reconnects out of the yardstick. The return directive answers without an upstream or a file.
  NginxProcess nginx("server { listen 127.0.0.1:" + std::to_string(nginxPort) +
                         "; keepalive_requests 1000000; location / { return 201 \"stored\\n\"; } }",
                     nginxPort);
  ServerProcess server(db, {"--rate", "0"});
  for (auto _ : state) {
    const LoadResult yardstick = Throughput(nginxPort, 5);
    // The readings of the WAL and the context switches enclose the server's run alone; the nginx
    // run is over before the first of them.
    const WalCounters before = ReadWal(db);
    const double switchesBefore = ContextSwitches(server.pid());
    const LoadResult ours = Throughput(server.port(), 5);
    const double switches = ContextSwitches(server.pid()) - switchesBefore;
    const WalCounters after = ReadWal(db);
    state.SetIterationTime(ours.seconds);
    Report(state, ("nginx return 201 (" + engine + " run)").c_str(), yardstick);
    // The server is reported after nginx so that the shared counters end up with its values; the
    // nginx rate is kept under a name of its own below.
    Report(state, ("server on " + engine).c_str(), ours);
    // Each side is divided by its own duration, as the two runs need not last equally long. 50,000
    // answers in 5 s against 200,000 in 5 s are 10,000 and 40,000 a second, a ratio of 0.25.
    const double ratio = (static_cast<double>(ours.answered) / ours.seconds) /
                         (static_cast<double>(yardstick.answered) / yardstick.seconds);
    state.counters["nginx_per_s"] = static_cast<double>(yardstick.answered) / yardstick.seconds;
    state.counters["ratio"] = ratio;
    std::printf("  ratio to nginx: %.3f\n", ratio);
    state.counters["switches_per_record"] = switches / static_cast<double>(ours.answered);
    std::printf("  server context switches: %.2f a record\n", switches / static_cast<double>(ours.answered));
    // Without new flushes the divisions below would be by zero, and SQLite always ends up here
    // with zeros. With 50,000 answers and 5,000 flushes, each flush carried 10 records.
    if (after.flushes > before.flushes) {
      const double flushes = after.flushes - before.flushes;
      state.counters["records_per_flush"] = static_cast<double>(ours.answered) / flushes;
      state.counters["wal_bytes_per_record"] = (after.bytes - before.bytes) / static_cast<double>(ours.answered);
      state.counters["flush_ms"] = (after.flushMs - before.flushMs) / flushes;
      std::printf("  WAL: %.0f flushes, %.1f records and %.0f bytes a flush, %.2f ms a flush\n", flushes,
                  static_cast<double>(ours.answered) / flushes, (after.bytes - before.bytes) / flushes,
                  (after.flushMs - before.flushMs) / flushes);
    }
  }
}

void BM_BehindNginx(benchmark::State& state) {
  std::string whyNot;
  if (!NginxProcess::Available(whyNot)) {
    state.SkipWithError(whyNot.c_str());
    return;
  }
  const std::string db = NewLocation("postgresql", whyNot);
  if (db.empty()) {
    state.SkipWithError(whyNot.c_str());
    return;
  }
  pel::bench::RaiseFileLimit();
  const std::vector<std::string> args = {"--rate", "0", "--trusted-proxy", "127.0.0.1"};
  std::vector<std::unique_ptr<ServerProcess>> servers;
  // All three servers write to one database, so a record that reaches a second server after the
  // first one failed meets the id already stored there.
  for (int i = 0; i < 3; ++i) servers.push_back(std::make_unique<ServerProcess>(db, args));
  const int port = FreePort();
  // The servers are started before nginx because its configuration is made from their ports.
  NginxProcess nginx(NginxProcess::ShippedConfig({servers[0]->port(), servers[1]->port(), servers[2]->port()}, port),
                     port);
  for (auto _ : state) {
    LoadSettings s;
    s.port = port;
    s.sourceAddresses = Addresses("127.0.8.", 20);
    s.connections = 1000;
    s.perSecond = 2;
    s.seconds = 20;
    s.rampSeconds = 2;
    s.request = RecordRequest;
    // The kill needs a thread of its own because RunLoad blocks until the load is over. SIGKILL
    // cannot be caught, so the server gets no chance to finish the requests it holds.
    std::thread killer([&] {
      std::this_thread::sleep_for(std::chrono::seconds(12));
      kill(servers[1]->pid(), SIGKILL);
    });
    const LoadResult r = RunLoad(s);
    killer.join();
    state.SetIterationTime(r.seconds);
    // The database is read after the load has ended and the killer has been joined, and it holds
    // the records of all three servers.
    const auto [rows, ids] = Stored(db);
    Report(state, "three servers behind nginx, one killed at 12 s", r);
    state.counters["lost"] = static_cast<double>(static_cast<int64_t>(r.sent) - ids);
    state.counters["doubled"] = static_cast<double>(rows - ids);
    std::printf("  stored %lld rows, %lld distinct\n", static_cast<long long>(rows), static_cast<long long>(ids));
  }
}

}  // namespace

// The database is made once before the loop, so in a second iteration Stored would count the rows
// of the first as well.
BENCHMARK_CAPTURE(BM_KeptConnections, sqlite, std::string("sqlite"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_KeptConnections, postgresql, std::string("postgresql"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_SlowConnections)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_VersusNginx, sqlite, std::string("sqlite"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_VersusNginx, postgresql, std::string("postgresql"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// A second iteration would begin with the killed server still down, as the servers are started
// once before the loop.
BENCHMARK(BM_BehindNginx)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// A value of PEL_PG_FSYNC that is already in the environment wins, because setenv is told not to
// overwrite it. Its setting bears on the WAL figures, which count flushes to disk.
int main(int argc, char** argv) {
  // The PostgreSQL cluster commits durably, as a maker's would.
  setenv("PEL_PG_FSYNC", "on", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
