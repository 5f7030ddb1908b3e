#pragma once

// Runs the real pelmora-logserver program on a free loopback port, and a throwaway PostgreSQL
// cluster for the tests that use one.

#include <httplib.h>
#include <sys/types.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "servers/logserver/RecordStore.h"

namespace pel::logserver::test {

// One server process; stopped (SIGTERM, then waited for) when the object goes. It also ends
// when the test program does, however that ends (a crash, an abort, a kill at a time-out).
class ServerProcess {
 public:
  ServerProcess(const std::string& db, std::vector<std::string> extraArgs = {},
                const std::string& token = "test-report-token");
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::unique_ptr<httplib::Client> Client() const;
  // Stops the process and returns its exit status.
  int Stop();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A PostgreSQL cluster in a temporary folder, started on first use and stopped at exit. It runs
// with fsync off, unless PEL_PG_FSYNC=on (the benchmarks, which compare durable commits).
class PostgresCluster {
 public:
  // The cluster, or nullptr (with the reason) when the PostgreSQL binaries are not installed.
  static PostgresCluster* Get(std::string& whyNot);
  // A fresh, empty database on the cluster, as a connection URI.
  std::string NewDatabase();
  ~PostgresCluster();

 private:
  PostgresCluster() = default;
  std::string bin_, dir_;
  int port_ = 0;
  int databases_ = 0;
  bool asRoot_ = false;
};

// nginx on a free loopback port, as a balancer in front of servers; stopped when the object goes.
class NginxProcess {
 public:
  // The shipped configuration (servers/logserver/nginx/logserver.conf) with its three upstream
  // ports and its listening port replaced, nothing else changed.
  static std::string ShippedConfig(const std::vector<int>& upstreamPorts, int listenPort);
  // Runs nginx with this text as its http {} block, listening on `port`.
  NginxProcess(const std::string& httpBlock, int port);
  ~NginxProcess();
  NginxProcess(const NginxProcess&) = delete;
  NginxProcess& operator=(const NginxProcess&) = delete;
  int port() const { return port_; }
  // False (with the reason) when nginx is not installed.
  static bool Available(std::string& whyNot);

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A loopback port nobody listens on just now.
int FreePort();

// A store location for the engine: a new SQLite file in a temporary folder, or a new
// PostgreSQL database; empty (with the reason) when PostgreSQL is not installed.
std::string NewStoreLocation(const std::string& engine, std::string& whyNot);

// Sets `var` to a new store location, or skips the test when PostgreSQL is missing. Under CI
// (CI set) a missing PostgreSQL fails instead: there scripts/setup has installed it.
#define PEL_STORE_OR_SKIP(var, engine)                               \
  std::string var;                                                   \
  {                                                                  \
    std::string whyNot_;                                             \
    var = ::pel::logserver::test::NewStoreLocation(engine, whyNot_); \
    if (var.empty()) {                                               \
      if (std::getenv("CI")) FAIL() << whyNot_;                      \
      GTEST_SKIP() << whyNot_;                                       \
    }                                                                \
  }

// A record as the game's client sends it.
struct WireRecord {
  std::string name;
  std::string uuid;
  std::string body;
  std::string recordId;  // empty: no X-Record-Id header
};
httplib::Result Send(httplib::Client& client, const WireRecord& record, const std::string& project = "pelmora");

// Deterministic 32-hex ids for players and records.
std::string HexId(uint64_t high, uint64_t low);

}  // namespace pel::logserver::test
