// Several server processes in front of one database, as behind a load balancer: PostgreSQL, the
// engine for that, and SQLite, whose file two processes on one machine may share too.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "LogServerFixture.h"
#include "servers/logserver/RecordStore.h"
#include "servers/logserver/SqliteStore.h"

namespace pel::logserver::test {
namespace {

class MultiServer : public ::testing::TestWithParam<std::string> {};

// Two servers starting on one new file at the same moment both switch it to WAL, and SQLite
// answers the one that loses that race with "database is locked" at once, without its busy
// timeout: the loser waits and starts too. Many new files, two stores on each at once.
TEST(SqliteStart, TwoStoresOpeningOneNewFileAtOnceBothStart) {
  std::vector<std::string> failures;
  for (int round = 0; round < 40; ++round) {
    PEL_STORE_OR_SKIP(location, "sqlite");
    const std::string path = location.substr(std::string("sqlite:").size());
    std::atomic<int> ready{0};
    std::string why[2];
    auto open = [&](int k) {
      ++ready;
      while (ready < 2) {
      }
      try {
        SqliteStore store(path);
      } catch (const std::exception& e) {
        why[k] = e.what();
      }
    };
    std::thread a(open, 0), b(open, 1);
    a.join();
    b.join();
    for (const std::string& w : why)
      if (!w.empty()) failures.push_back(w);
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " of 80 starts failed, the first: " << failures.front();
}

TEST_P(MultiServer, TwoProcessesOnOneDatabaseLoseAndDoubleNothing) {
  PEL_STORE_OR_SKIP(db, GetParam());
  // Both start at once on the empty database: one migrates, the other waits for it.
  std::unique_ptr<ServerProcess> a, b;
  std::string whyNotA, whyNotB;
  // A start that fails is reported, not thrown out of its thread (which would end the program
  // with the other server still running).
  auto start = [&db](std::unique_ptr<ServerProcess>& server, std::string& whyNot) {
    try {
      server = std::make_unique<ServerProcess>(db, std::vector<std::string>{"--rate", "0"});
    } catch (const std::exception& e) {
      whyNot = e.what();
    }
  };
  std::thread startA([&] { start(a, whyNotA); });
  std::thread startB([&] { start(b, whyNotB); });
  startA.join();
  startB.join();
  ASSERT_TRUE(a && b) << whyNotA << whyNotB;

  // Four streams of 500 records. Every record goes to both processes at about the same moment,
  // as when a client repeats a record whose answer it lost and the balancer picks the other
  // process: of each pair of sends exactly one stores it.
  constexpr int kStreams = 4, kRecords = 500;
  std::vector<std::vector<int>> statusA(kStreams, std::vector<int>(kRecords)),
      statusB(kStreams, std::vector<int>(kRecords));
  std::vector<std::thread> senders;
  for (int s = 0; s < kStreams; ++s) {
    for (int side = 0; side < 2; ++side) {
      senders.emplace_back([&, s, side] {
        auto client = (side == 0 ? *a : *b).Client();
        auto& statuses = side == 0 ? statusA[s] : statusB[s];
        for (int i = 0; i < kRecords; ++i) {
          const std::string body = R"({"eventKey":"start_stage","arg1":")" + std::to_string(i % 30 + 1) + "\"}";
          auto res = Send(*client, {"event", HexId(0xc0de, static_cast<uint64_t>(s)), body,
                                    HexId(static_cast<uint64_t>(s) + 1, static_cast<uint64_t>(i))});
          statuses[i] = res ? res->status : -1;
        }
      });
    }
  }
  for (auto& t : senders) t.join();

  int stored = 0;
  for (int s = 0; s < kStreams; ++s) {
    for (int i = 0; i < kRecords; ++i) {
      const std::multiset<int> pair = {statusA[s][i], statusB[s][i]};
      EXPECT_EQ(pair, (std::multiset<int>{200, 201})) << "stream " << s << " record " << i;
      stored += (statusA[s][i] == 201) + (statusB[s][i] == 201);
    }
  }
  EXPECT_EQ(stored, kStreams * kRecords);

  auto store = OpenRecordStore(db);
  EXPECT_EQ(store->Count("pelmora"), kStreams * kRecords);
  std::set<std::string> ids;
  store->ForEachInRange("pelmora", 0, INT64_MAX, [&](const StoredRecord& r) { ids.insert(r.recordId); });
  EXPECT_EQ(ids.size(), static_cast<size_t>(kStreams * kRecords));
  EXPECT_EQ(a->Stop(), 0);
  EXPECT_EQ(b->Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, MultiServer, ::testing::Values("postgresql", "sqlite"),
                         [](const auto& engine) { return engine.param; });

}  // namespace
}  // namespace pel::logserver::test
