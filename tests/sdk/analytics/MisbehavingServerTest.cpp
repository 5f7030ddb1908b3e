// The log server client against servers that misbehave as scripted: redirects, a record the
// server never takes, a backlog of thousands, a slow server at quit, a damaged preferences file.
// In each, every good record arrives exactly once (by record id), none leaves the outbox
// without a 2xx, and what the server will never take is in the dead letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <sqlite3.h>

#include "AnalyticsTest.h"
#include "engine/platform/Prefs.h"
#include "sdk/analytics/AnalyticsOutbox.h"

namespace pel::test {
namespace {
namespace fs = std::filesystem;

class MisbehavingServer : public AnalyticsTest {
 protected:
  // The ids of the records stored by a peer, each with how often it was stored.
  static std::map<std::string, int> StoredIds(const LogServerPeer& peer) {
    std::map<std::string, int> out;
    for (const ReceivedRecord& r : peer.Stored()) ++out[r.recordId];
    return out;
  }
  // The ids of the outbox rows now, read through a connection of the test's own.
  static std::vector<AnalyticsOutbox::Row> Rows() { return AnalyticsOutbox().All(); }
  static std::set<std::string> Ids(const std::vector<AnalyticsOutbox::Row>& rows) {
    std::set<std::string> out;
    for (const auto& r : rows) out.insert(r.id);
    return out;
  }
  // A first run on an empty data folder.
  void FreshRun() {
    runtime_.reset();
    for (const char* f : {"/prefs.sqlite", "/prefs.sqlite-wal", "/prefs.sqlite-shm"}) fs::remove(dataDir_ + f);
    runtime_ = std::make_unique<Runtime>(Options());
    Started();
    Prepare(server_.Address());
  }
  // Makes n events while offline and returns the outbox's ids once they are written.
  std::set<std::string> Backlog(int n, const std::string& prefix = "e") {
    Reachability::Override(NotReachable);
    VantuSDK::Init();
    for (int i = 0; i < n; ++i) VantuSDK::TraceEvent(prefix + std::to_string(i), {{"i", std::to_string(i)}});
    Frames(1);
    return Ids(Rows());
  }
};

TEST_F(MisbehavingServer, OneRecordAnsweredBadlyNeverHoldsBackTheOthersAndEndsInTheDeadLetters) {
  LogServerPeer elsewhere;  // another port, which would store whatever reached it
  ASSERT_TRUE(elsewhere.Start());
  struct Case {
    const char* what;
    PeerAnswer answer;
    bool retried;  // answered as worth another try, until the attempts run out
  };
  const std::string self = server_.Address() + "/log/pelmora/event/moved";
  const std::string other = elsewhere.Address() + "/log/pelmora/event/moved";
  const Case cases[] = {
      {"301 to itself", {301, self}, true},
      {"302 to itself", {302, self}, true},
      {"307 to another port", {307, other}, true},
      {"308 to another port", {308, other}, true},
      {"405", {405}, false},
      {"503, always", {503}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshRun();
    VantuSDKConfig::Instance()->vantuOutboxMaxAttempts = 3;
    const int requestsBefore = server_.Requests();
    const std::size_t storedBefore = server_.Stored().size();
    server_.SetPolicy([answer = c.answer](const ReceivedRecord& r) {
      return r.body.find("\"poison\"") != std::string::npos ? answer : PeerAnswer(200);
    });
    VantuSDK::Init();
    for (int i = 0; i < 10; ++i) VantuSDK::TraceEvent(i == 3 ? "poison" : "good" + std::to_string(i), {});
    Frames(1);
    std::set<std::string> made = Ids(Rows());
    ASSERT_EQ(made.size(), 12u);

    // The good ones flow past the failing one: twelve records, at most a few seconds late.
    SettledSeconds(20);
    std::vector<ReceivedRecord> got = server_.Stored();
    got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(storedBefore));
    std::map<std::string, int> once;
    for (const ReceivedRecord& r : got) ++once[r.recordId];
    EXPECT_EQ(once.size(), 11u);
    for (const auto& [id, n] : once) {
      EXPECT_TRUE(made.count(id)) << id;
      EXPECT_EQ(n, 1) << id;
    }
    for (const ReceivedRecord& r : got) EXPECT_EQ(r.body.find("poison"), std::string::npos);

    // The failing one is tried again while its attempts last, then moved aside.
    SettledSeconds(40);
    const int poisonRequests = server_.Requests() - requestsBefore - 11;
    EXPECT_EQ(poisonRequests, c.retried ? 3 : 1);
    EXPECT_EQ(Client().OutboxCount(), 0);
    EXPECT_EQ(Client().DeadLetterCount(), 1);
    AnalyticsOutbox reopened;
    EXPECT_EQ(reopened.Count(), 0) << "nothing is left, and nothing left without a 2xx";
    const auto dead = reopened.DeadLetters();
    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0].body, R"({"eventKey":"poison"})");
    EXPECT_EQ(dead[0].status, c.answer.status);
    EXPECT_EQ(dead[0].attempts, c.retried ? 3 : 0);
    if (!c.answer.location.empty()) {
      EXPECT_TRUE(log_->Contains("moved to " + c.answer.location + ": redirects are not followed"));
    }
  }
  EXPECT_EQ(elsewhere.Requests(), 0) << "a redirect is never followed";
}

TEST_F(MisbehavingServer, ABacklogOfThousandsLeavesFiftyAtATimeAtEachFlushOneRequestAfterAnother) {
  server_.SetPolicy([](const ReceivedRecord&) { return PeerAnswer(200, "", 1); });
  const std::set<std::string> made = Backlog(3000);
  ASSERT_EQ(made.size(), 3002u);  // register and login first
  Reachability::Override(ReachableViaLocalAreaNetwork);
  rt().SendApplicationPause(true);
  Settle();
  EXPECT_EQ(server_.Stored().size(), 50u) << "a pause sends a bounded run";
  rt().SendApplicationPause(false);
  for (int flush = 0; flush < 70 && server_.Stored().size() < made.size(); ++flush) {
    rt().SendApplicationFocus(false);
    Settle();
    rt().SendApplicationFocus(true);
  }
  EXPECT_EQ(server_.MostAtOnce(), 1);
  const std::map<std::string, int> got = StoredIds(server_);
  EXPECT_EQ(got.size(), made.size());
  for (const auto& [id, n] : got) {
    EXPECT_TRUE(made.count(id)) << id;
    EXPECT_EQ(n, 1) << id;
  }
  EXPECT_EQ(server_.Requests(), static_cast<int>(made.size())) << "no request failed or was repeated";
  Frames(1);
  EXPECT_EQ(AnalyticsOutbox().Count(), 0);
}

TEST_F(MisbehavingServer, AQuitSendsWhatItCanInItsTimeAndTheNextStartSendsTheRest) {
  server_.SetPolicy([](const ReceivedRecord&) { return PeerAnswer(200, "", 40); });
  const std::set<std::string> made = Backlog(100);
  VantuSDKConfig::Instance()->vantuQuitSendSeconds = 0.5f;
  Reachability::Override(ReachableViaLocalAreaNetwork);
  const auto start = std::chrono::steady_clock::now();
  rt().SendApplicationQuit();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 1.5) << "the quit waits about its limit";
  const std::size_t sent = server_.Stored().size();
  EXPECT_GE(sent, 3u);
  EXPECT_LT(sent, 30u);
  EXPECT_EQ(server_.MostAtOnce(), 1);

  RestartWith(server_.Address());
  server_.SetPolicy(nullptr);
  const std::set<std::string> left = Ids(Rows());
  // What was not delivered is still in the outbox; so is one the server took while the quit's
  // time ran out before its answer came, since nothing leaves without its 2xx.
  EXPECT_GE(left.size() + sent, made.size());
  EXPECT_LE(left.size() + sent, made.size() + 1);
  VantuSDK::Init();
  rt().SendApplicationFocus(false);
  rt().SendApplicationFocus(true);
  for (int flush = 0; flush < 10; ++flush) {
    rt().SendApplicationFocus(false);
    Settle();
    rt().SendApplicationFocus(true);
  }
  const std::map<std::string, int> got = StoredIds(server_);
  for (const std::string& id : made) EXPECT_EQ(got.count(id) ? got.at(id) : 0, 1) << id;
}

TEST_F(MisbehavingServer, ADamagedPreferencesFileKeepsItsThirtyUnsentRecords) {
  // Enough preferences that the table's last page holds only fillers.
  for (int i = 0; i < 300; ++i) Prefs::SetString("filler" + std::to_string(1000 + i), std::string(200, 'x'));
  const std::set<std::string> made = Backlog(28);
  ASSERT_EQ(made.size(), 30u);
  const std::string file = dataDir_ + "/prefs.sqlite";
  runtime_.reset();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT max(pageno), (SELECT page_size FROM pragma_page_size) FROM dbstat "
                                 "WHERE name = 'prefs' AND pagetype = 'leaf'",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const int page = sqlite3_column_int(st, 0), size = sqlite3_column_int(st, 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(page - 1) * size);
    const std::string junk(static_cast<std::size_t>(size), '\x55');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  runtime_ = std::make_unique<Runtime>(Options());
  Started();
  Prepare(server_.Address());
  VantuSDK::Init();
  EXPECT_TRUE(log_->Contains(", 30 of analytics_outbox, 0 of analytics_dead_letters); "));
  rt().SendApplicationFocus(false);
  Settle();
  const std::map<std::string, int> got = StoredIds(server_);
  for (const std::string& id : made) EXPECT_EQ(got.count(id) ? got.at(id) : 0, 1) << id;
  EXPECT_EQ(got.size(), made.size() + 2) << "and this run's register and login";
  Frames(1);
  EXPECT_EQ(AnalyticsOutbox().Count(), 0);
}

}  // namespace
}  // namespace pel::test
