// Several servers behind the shipped nginx configuration, on one PostgreSQL database.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "LogServerFixture.h"
#include "servers/logserver/RecordStore.h"

namespace pel::logserver::test {
namespace {

#define PEL_NGINX_OR_SKIP()                     \
  {                                             \
    std::string whyNot_;                        \
    if (!NginxProcess::Available(whyNot_)) {    \
      if (std::getenv("CI")) FAIL() << whyNot_; \
      GTEST_SKIP() << whyNot_;                  \
    }                                           \
  }

TEST(Balancer, ThreeServersOneKilledMidRunLoseAndDoubleNothing) {
  PEL_NGINX_OR_SKIP();
  PEL_STORE_OR_SKIP(db, "postgresql");
  const std::vector<std::string> args = {"--rate", "0", "--trusted-proxy", "127.0.0.1"};
  std::vector<std::unique_ptr<ServerProcess>> servers;
  for (int i = 0; i < 3; ++i) servers.push_back(std::make_unique<ServerProcess>(db, args));
  const int port = FreePort();
  NginxProcess nginx(NginxProcess::ShippedConfig({servers[0]->port(), servers[1]->port(), servers[2]->port()}, port),
                     port);

  // Twelve players' clients, each sending its records one after another and, like the game's
  // client, sending a record again (same id) until it is answered 2xx.
  constexpr int kClients = 12, kRecords = 150;
  std::atomic<int> sent{0}, resent{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_read_timeout(10);
      for (int i = 0; i < kRecords; ++i) {
        const WireRecord r{"event", HexId(0xba1, static_cast<uint64_t>(c)),
                           R"({"eventKey":"start_stage","arg1":")" + std::to_string(i % 32 + 1) + "\"}",
                           HexId(static_cast<uint64_t>(c) + 1, static_cast<uint64_t>(i))};
        for (int attempt = 0; attempt < 100; ++attempt) {
          auto res = Send(client, r);
          if (res && res->status / 100 == 2) break;
          ++resent;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ++sent;
      }
    });
  }
  // One server dies without warning a third of the way through.
  while (sent < kClients * kRecords / 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  kill(servers[1]->pid(), SIGKILL);
  for (auto& t : clients) t.join();

  auto store = OpenRecordStore(db);
  std::set<std::string> ids;
  int64_t rows = 0;
  store->ForEachInRange("pelmora", 0, INT64_MAX, [&](const StoredRecord& r) {
    ++rows;
    ids.insert(r.recordId);
  });
  EXPECT_EQ(rows, kClients * kRecords) << resent << " records sent again";
  EXPECT_EQ(ids.size(), static_cast<size_t>(kClients * kRecords));
  // The survivors still answer through nginx.
  httplib::Client after("127.0.0.1", port);
  auto res = after.Get("/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// A balancer's X-Real-IP names the client only when the balancer is trusted: the limits per
// address then apply to the players, not to nginx as one address.
TEST(Balancer, TheClientAddressComesFromATrustedBalancerOnly) {
  PEL_STORE_OR_SKIP(db, "sqlite");
  struct Case {
    bool trusted;
    std::vector<int> statuses;  // for players A, B, A
  };
  for (const Case& c : {Case{true, {201, 201, 429}}, Case{false, {201, 429, 429}}}) {
    SCOPED_TRACE(c.trusted ? "trusted" : "not trusted");
    std::vector<std::string> args = {"--rate", "0.01", "--burst", "1"};
    if (c.trusted) args.insert(args.end(), {"--trusted-proxy", "127.0.0.1"});
    ServerProcess server(db, args);
    auto client = server.Client();
    std::vector<int> statuses;
    int n = c.trusted ? 0 : 10;  // ids of their own: both cases share the database
    for (const char* player : {"203.0.113.7", "203.0.113.8", "203.0.113.7"}) {
      auto res = client->Post(("/log/pelmora/playTime/" + HexId(0xad, 1)).c_str(),
                              {{"X-Real-IP", player}, {"X-Record-Id", HexId(0xad, static_cast<uint64_t>(++n))}},
                              R"({"playTime":1})", "application/json");
      ASSERT_TRUE(res);
      statuses.push_back(res->status);
    }
    EXPECT_EQ(statuses, c.statuses);
  }
}

}  // namespace
}  // namespace pel::logserver::test
