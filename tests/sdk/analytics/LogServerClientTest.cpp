// The log server client through the real frame loop against a log server peer on loopback:
// the wire format, the per-second trickle, the ad counters, the flushes, and that no record is
// lost or doubled when the server is away, refuses a record, or the run ends early.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "AnalyticsTest.h"
#include "engine/core/Time.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Prefs.h"
#include "sdk/analytics/AnalyticsOutbox.h"
#include "sdk/analytics/VantuAnalyticsSDK.h"
#include "sdk/core/VantuSDKConst.h"

namespace pel::test {
namespace {

using LogServerClient = AnalyticsTest;

// True for exactly 32 lowercase hex digits. The length test also turns away an empty string, for
// which find_first_not_of alone would report nothing wrong.
bool IsRecordId(const std::string& s) {
  return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}
// Gives the text as a JSON string literal, quotes and escapes included, so a device model holding
// a quote or backslash still compares equal with the body as sent.
std::string Quote(const std::string& s) { return nlohmann::json(s).dump(); }

// Six records wait before the first frame runs: register and login from Init, then the four
// events. One leaves at each whole second.
TEST_F(LogServerClient, RecordsArriveInTheWireFormatOneASecond) {
  VantuSDK::Init();
  VantuSDK::TraceEvent("start_stage", {{"stageid", "1"}});
  VantuSDK::TraceEvent("adshow", {{"type", "fv"}, {"source", "nextlevel"}, {"stageid", "3"}, {"x", "4"}, {"y", "5"}});
  VantuSDK::TraceEvent("two", {{"a", "1"}, {"b", "2"}});
  VantuSDK::TraceEvent("none", {});
  // 59 frames are about 0.98 s, just short of the first tick. Each frame is settled, so an empty
  // store means nothing was sent, not that a request is still on its way.
  SettledFrames(59);
  EXPECT_TRUE(server_.Stored().empty()) << "nothing before the first whole second";
  SettledFrames(2);  // frame time adds up to a second in the 60th or 61st frame
  EXPECT_EQ(server_.Stored().size(), 1u) << "one record a second";
  // With the 61 frames above this makes 421 frames, about 7 s: room for six records, and a seventh
  // would show up in the exact count.
  SettledSeconds(6);
  const std::vector<ReceivedRecord> got = server_.Stored();
  ASSERT_EQ(got.size(), 6u);

  const std::string uuid = VantuSDK::GetUserId();
  struct Expect {
    const char* name;
    std::string body;
  };
  // Bodies are compared as text, so the order of the keys counts as well as their values.
  const Expect expected[] = {
      {"register", "{\"device\":" + Quote(DeviceInfo::DeviceModel()) + "}"},
      {"login", "{\"times\":1,\"version\":" + Quote(DeviceInfo::AppVersion()) + "}"},
      {"event", R"({"eventKey":"start_stage","arg1":"1"})"},
      // Five entries: the first three values only, their keys dropped.
      {"event", R"({"eventKey":"adshow","arg1":"fv","arg2":"nextlevel","arg3":"3"})"},
      {"event", R"({"eventKey":"two","arg1":"1","arg2":"2"})"},
      {"event", R"({"eventKey":"none"})"},
  };
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].project, "pelmora");
    EXPECT_EQ(got[i].name, expected[i].name);
    EXPECT_EQ(got[i].uuid, uuid);
    EXPECT_EQ(got[i].body, expected[i].body);
    EXPECT_EQ(got[i].contentType, "application/json");
    EXPECT_TRUE(IsRecordId(got[i].recordId)) << got[i].recordId;
  }
  EXPECT_NE(got[0].recordId, got[1].recordId);
  EXPECT_EQ(VantuSDK::RegisterUserID(), uuid);
  EXPECT_TRUE(log_->Contains("[PL] Status Code: 200"));
  // Delivered records leave the outbox.
  EXPECT_EQ(AnalyticsOutbox().Count(), 0);
}

// The stored time has to be in the preferences before Init, which reads and reports it. Each case
// restarts first, so its Init is the first of a new run.
TEST_F(LogServerClient, StoredPlayTimeIsReportedOnceAtStart) {
  struct Case {
    const char* what;
    bool stored;
    int value;
    bool sent;
  };
  const Case cases[] = {{"absent", false, 0, false},
                        {"zero", true, 0, false},
                        {"one", true, 1, true},
                        {"many", true, 754, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestartWith(server_.Address());
    Prefs::DeleteAll();
    if (c.stored) Prefs::SetInt(VantuSDKConst::VANTU_PLAY_ONCE_TIME, c.value);
    // The peer outlives the restarts and keeps the earlier cases' records, so this case's own
    // begin at this index.
    const std::size_t before = server_.Stored().size();
    VantuSDK::Init();
    // Sent at once, ahead of the trickle's first record.
    Settle();
    // Settle runs no frames, so whatever has arrived by now was started by Init itself and not by
    // a tick.
    std::vector<ReceivedRecord> got = server_.Stored();
    got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(before));
    if (c.sent) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].name, "playTime");
      EXPECT_EQ(got[0].body, "{\"playTime\":" + std::to_string(c.value) + "}");
    } else {
      EXPECT_TRUE(got.empty());
    }
    // Reset whether or not it was sent; a value left behind would be reported again by the next
    // start.
    EXPECT_EQ(PelmoraAnalytics::playOnceTime(), 0);
    // Three more seconds of ticks, in which a second playTime record would show itself.
    SettledSeconds(3);
    int playTimes = 0;
    for (std::size_t i = before; i < server_.Stored().size(); ++i) playTimes += server_.Stored()[i].name == "playTime";
    EXPECT_EQ(playTimes, c.sent ? 1 : 0);
  }
}

// AdsWake counts in wakeUp, AdsShow in wakeUpSucess and AdsSuccess in finish. Three wakes and a
// success at P give 3, 0, 1; the single show at Q gives 0, 1, 0.
TEST_F(LogServerClient, AdEventsOfOnePositionMakeOneAdsRecordAtTheFifthTick) {
  VantuSDK::Init();
  for (int i = 0; i < 3; ++i) VantuAnalyticsSDK::AdsEvent("P", AdEvent::AdsWake);
  VantuAnalyticsSDK::AdsEvent("P", AdEvent::AdsSuccess);
  VantuAnalyticsSDK::AdsEvent("Q", AdEvent::AdsShow);
  // 294 frames end just before the fifth tick; the 12 frames further down bring the time to 5.1 s,
  // just past it.
  SettledSeconds(4.9);
  for (const ReceivedRecord& r : server_.Stored()) EXPECT_NE(r.name, "ads");
  SettledSeconds(0.2);
  std::vector<std::string> ads;
  for (const ReceivedRecord& r : server_.Stored())
    if (r.name == "ads") ads.push_back(r.body);
  std::sort(ads.begin(), ads.end());  // sent together: either may arrive first
  const std::vector<std::string> expected = {R"({"adsId":"P","wakeUp":3,"wakeUpSucess":0,"finish":1})",
                                             R"({"adsId":"Q","wakeUp":0,"wakeUpSucess":1,"finish":0})"};
  EXPECT_EQ(ads, expected);
  // Counting starts again after a flush.
  VantuAnalyticsSDK::AdsEvent("P", AdEvent::AdsShow);
  // From 5.1 s to 10.3 s, past the tenth tick. The wakeUp of 0 in the body shows that the three
  // earlier wakes were cleared by the first flush. Register and login left in the first seconds,
  // so the ads record is the last to arrive.
  SettledSeconds(5.2);
  ASSERT_EQ(server_.Stored().back().name, "ads");
  EXPECT_EQ(server_.Stored().back().body, R"({"adsId":"P","wakeUp":0,"wakeUpSucess":1,"finish":0})");
}

// Time spent offline is not made up for: after three seconds away, one record goes at once, not
// three.
TEST_F(LogServerClient, OfflineTheTrickleWaitsAndItsFirstTickComesOnTheFirstFrameBack) {
  VantuSDK::Init();
  Reachability::Override(NotReachable);
  SettledSeconds(3);
  EXPECT_TRUE(server_.Stored().empty());
  EXPECT_EQ(Client().QueuedCount(), 2u);
  Reachability::Override(ReachableViaLocalAreaNetwork);
  SettledFrames(1);
  EXPECT_EQ(StoredNames(), std::vector<std::string>{"register"});
  // 58 frames after the first send is still under a second; the three frames that follow carry it
  // past, and login leaves.
  SettledFrames(58);
  EXPECT_EQ(StoredNames().size(), 1u) << "the next a whole second later";
  SettledFrames(3);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"register", "login"}));
}

TEST_F(LogServerClient, ThePauseSendsOneRecordAfterAnotherAndTheTrickleGoesOnWhileRecordsWait) {
  VantuSDK::Init();
  VantuSDK::TraceEvent("a", {});
  VantuAnalyticsSDK::AdsEvent("P", AdEvent::AdsWake);
  // Half a second ends before the first tick, so all three queued records and the ad counter are
  // still waiting when the pause comes.
  SettledSeconds(0.5);
  rt().SendApplicationPause(true);
  // No frame runs here, so the flush has to carry itself on: each answer, taken in by Pump, must
  // lead to the next record being sent.
  Settle();
  // Every queued record back to back, in order; the ads record beside them.
  std::vector<std::string> flushed = StoredNames();
  ASSERT_EQ(flushed.size(), 4u);
  EXPECT_EQ(std::count(flushed.begin(), flushed.end(), "ads"), 1);
  // The ads record travels beside the queue and may arrive at any place in it, so it is taken out
  // before the order is compared.
  std::erase(flushed, "ads");
  EXPECT_EQ(flushed, (std::vector<std::string>{"register", "login", "event:a"}));
  EXPECT_LE(server_.MostAtOnce(), 2) << "the queue one at a time, beside the ads record";
  rt().SendApplicationPause(false);
  VantuSDK::TraceEvent("later", {});
  SettledSeconds(1.1);
  EXPECT_EQ(StoredNames().back(), "event:later") << "the per-second sending resumes after a flush";
  // The trickle needs further ticks with nothing waiting before it switches itself off.
  SettledSeconds(3);
  EXPECT_FALSE(*PelmoraAnalytics::isUpdateSend) << "and stops once nothing waits";
  EXPECT_EQ(Client().OutboxCount(), 0);
}

// Each save adds only the time since the one before. If the focus loss added the whole session
// again, the value after 90 s would read about 180.
TEST_F(LogServerClient, PlayTimeIsStoredAtPauseAndFocusLossOnce) {
  VantuSDK::Init();
  SettledSeconds(90);  // the virtual wall clock moves with the frames
  rt().SendApplicationPause(true);
  rt().SendApplicationFocus(false);  // at once after the pause: adds about nothing
  EXPECT_NEAR(PelmoraAnalytics::playOnceTime(), 90, 1);
  rt().SendApplicationFocus(true);
  // Another 30 s after the focus returns; the quit adds them to the 90 already stored.
  SettledSeconds(30);
  rt().SendApplicationQuit();
  const int played = PelmoraAnalytics::playOnceTime();
  EXPECT_NEAR(played, 120, 1);
  // Lets the requests begun by the quit finish before the runtime is replaced.
  Settle();
  RestartWith(server_.Address());
  VantuSDK::Init();
  Settle();
  // Compared with the value read at the quit and not with 120, as the stored time may be off by a
  // second.
  EXPECT_EQ(server_.Stored().back().body, "{\"playTime\":" + std::to_string(played) + "}");
  EXPECT_EQ(PelmoraAnalytics::playOnceTime(), 0);
}

TEST_F(LogServerClient, ARunWhoseServerIsAwayForAMinuteDeliversEveryRecordInOrderOnce) {
  // Nothing listens on the server's port for the first minute.
  const int port = server_.port();
  // The port was noted first, so that a second peer can later listen at the address the client
  // already reports to.
  server_.Stop();
  RestartWith("http://127.0.0.1:" + std::to_string(port));
  VantuSDK::Init();
  std::vector<std::string> expected = {"register", "login"};
  // Twenty events three seconds apart make up the minute. Every attempt in it fails, and the 22
  // records, with register and login, must all still be queued.
  for (int i = 0; i < 20; ++i) {
    VantuSDK::TraceEvent("e" + std::to_string(i), {{"i", std::to_string(i)}});
    expected.push_back("event:e" + std::to_string(i));
    SettledSeconds(3);
  }
  // Status 0 stands for a request that got no HTTP answer at all.
  EXPECT_TRUE(log_->Contains("[PL] Status Code: 0"));
  EXPECT_EQ(Client().QueuedCount(), expected.size()) << "nothing delivered, nothing lost";

  // A new peer with counts of its own. The loop below gives it 55 s: up to 30 for the next
  // attempt, about 22 for the records at one a second, and a little to spare.
  LogServerPeer back;
  ASSERT_TRUE(back.Start(port));
  // The wait between attempts has grown to at most 30 s; then one record a second.
  for (int s = 0; s < 30 + 25 && back.Stored().size() < expected.size(); ++s) SettledSeconds(1);
  const std::vector<ReceivedRecord> got = back.Stored();
  std::vector<std::string> names;
  std::set<std::string> ids;
  for (const ReceivedRecord& r : got) {
    std::string n = r.name;
    // The body opens with {"eventKey":" which is 13 characters, so the key starts at index 13 and
    // runs to the next quote: {"eventKey":"e7","arg1":"7"} gives e7. StoredNames reads server_ and
    // cannot be used for this peer.
    if (n == "event") n += ":" + r.body.substr(13, r.body.find('"', 13) - 13);
    names.push_back(n);
    ids.insert(r.recordId);
  }
  EXPECT_EQ(names, expected);
  EXPECT_EQ(ids.size(), got.size()) << "each record once";
  // Requests counts what was sent, stored or not, so a repeated send would make it larger than the
  // list.
  EXPECT_EQ(back.Requests(), static_cast<int>(got.size())) << "no record sent twice once the server is up";
  // A separate outbox object counts the rows on disk, not what the client holds in memory.
  EXPECT_EQ(AnalyticsOutbox().Count(), 0);
}

TEST_F(LogServerClient, ARefusedRecordIsDroppedWithAnErrorAndOnlyIt) {
  // The quotes are part of the search, so the match is a whole JSON string and not a word that
  // merely contains these letters.
  server_.SetPolicy([](const ReceivedRecord& r) { return r.body.find("\"bad\"") != std::string::npos ? 400 : 200; });
  VantuSDK::Init();
  VantuSDK::TraceEvent("before", {});
  VantuSDK::TraceEvent("bad", {});
  VantuSDK::TraceEvent("after", {});
  SettledSeconds(6);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"register", "login", "event:before", "event:after"}));
  // Register, login, before, bad and after: the refused record counts as a request but is missing
  // from the stored four.
  EXPECT_EQ(server_.Requests(), 5) << "the refused record is not sent again";
  EXPECT_TRUE(log_->Contains("moved to the dead letters: the log server refused it (status 400)"));
  EXPECT_EQ(AnalyticsOutbox().Count(), 0);
  // Opened afresh, so the dead letter must have been written to the file with its body and status.
  AnalyticsOutbox reopened;
  ASSERT_EQ(reopened.DeadLetterCount(), 1);
  EXPECT_EQ(reopened.DeadLetters()[0].body, R"({"eventKey":"bad"})");
  EXPECT_EQ(reopened.DeadLetters()[0].status, 400);
}

TEST_F(LogServerClient, ServerErrorsAreRetriedWithAGrowingCappedDelay) {
  std::atomic<int> failures{0};
  // fetch_add gives the count before adding, so the first six requests get 503 and the seventh is
  // the first to succeed.
  server_.SetPolicy([&](const ReceivedRecord&) { return failures.fetch_add(1) < 6 ? 503 : 200; });
  VantuSDK::Init();
  // The game time of each attempt, read on the main thread once it has been answered.
  std::vector<double> at;
  // At most 100 s of game time. The waits before the first success add up to 90 s, and the first
  // and last ticks need about a second each.
  for (int frame = 0; frame < 100 * 60 && server_.Stored().size() < 2; ++frame) {
    // One frame at a time, so that each attempt is noted with the time of the frame it was made
    // in.
    SettledFrames(1);
    while (static_cast<int>(at.size()) < server_.Requests()) at.push_back(Time::timeAsDouble());
  }
  // Six failures, then register and login accepted.
  ASSERT_EQ(at.size(), 8u);
  // Waits of 2, 4, 8 and 16 s, then 30 s, the cap, twice; after the success one a second again.
  const double waits[] = {2, 4, 8, 16, 30, 30, 1};
  // Gap i lies between attempts i + 1 and i + 2. The margin is a little over a second because
  // sending moves in one-second ticks.
  for (std::size_t i = 0; i + 1 < at.size(); ++i) EXPECT_NEAR(at[i + 1] - at[i], waits[i], 1.1) << "attempt " << i + 2;
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"register", "login"}));
  EXPECT_TRUE(log_->Contains("[PL] Status Code: 503"));
}

TEST_F(LogServerClient, TheOutboxKeepsAtMostItsCapDroppingTheOldestWithALog) {
  // Eight records are made against a cap of five, so the three oldest go: register, login and e0.
  VantuSDKConfig::Instance()->vantuOutboxMaxRecords = 5;
  Reachability::Override(NotReachable);
  VantuSDK::Init();  // register, login
  for (int i = 0; i < 6; ++i) VantuSDK::TraceEvent("e" + std::to_string(i), {});
  Frames(1);  // written at the frame's end
  EXPECT_EQ(AnalyticsOutbox().Count(), 5);
  EXPECT_EQ(log_->Count("analytics outbox full"), 3);
  EXPECT_TRUE(log_->Contains("dropped the oldest, record register "));
  Reachability::Override(ReachableViaLocalAreaNetwork);
  SettledSeconds(6);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"event:e1", "event:e2", "event:e3", "event:e4", "event:e5"}));
}

// The first run leaves exactly four records, which fills the cap without dropping any.
TEST_F(LogServerClient, TheCapHoldsWhenTheLastRunsRecordsAndThisRunsEarlyOnesMeetAtStart) {
  VantuSDKConfig::Instance()->vantuOutboxMaxRecords = 4;
  Reachability::Override(NotReachable);
  VantuSDK::Init();  // register, login
  VantuSDK::TraceEvent("a", {});
  VantuSDK::TraceEvent("b", {});
  RestartWith(server_.Address());
  // The restarted runtime has its own configuration, so the cap must be set again before Init
  // applies it.
  VantuSDKConfig::Instance()->vantuOutboxMaxRecords = 4;
  VantuSDK::TraceEvent("c", {});
  VantuSDK::TraceEvent("d", {});
  VantuSDK::Init();  // four left over, two early ones, then this run's register and login
  // Eight records meet here and four stay. The four dropped are all from the last run: its
  // register and login, a and b.
  EXPECT_EQ(AnalyticsOutbox().Count(), 4);
  EXPECT_EQ(log_->Count("analytics outbox full"), 4);
  SettledSeconds(6);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"event:c", "event:d", "register", "login"}));
}

TEST_F(LogServerClient, RecordsLeftByTheLastRunGoBeforeThisRunsRegister) {
  Reachability::Override(NotReachable);
  VantuSDK::Init();
  VantuSDK::TraceEvent("last_run", {});
  VantuAnalyticsSDK::AdsEvent("P", AdEvent::AdsWake);  // still counting when the run ends
  SettledSeconds(2);
  RestartWith(server_.Address());
  VantuSDK::Init();
  SettledSeconds(7);
  // The unfinished ad count is not lost with the run: it becomes an ads record behind last_run,
  // ahead of the new run's own records.
  EXPECT_EQ(StoredNames(),
            (std::vector<std::string>{"register", "login", "event:last_run", "ads", "register", "login"}));
  EXPECT_EQ(server_.Stored()[3].body, R"({"adsId":"P","wakeUp":1,"wakeUpSucess":0,"finish":0})");
}

TEST_F(LogServerClient, EventsBeforeTheSdkStartsWaitInMemoryAndGoOutAfterStart) {
  VantuSDK::TraceEvent("early", {});
  SettledSeconds(2);
  EXPECT_TRUE(server_.Stored().empty());
  EXPECT_EQ(AnalyticsOutbox().Count(), 0) << "nothing written before the player's consent started the SDK";
  VantuSDK::Init();
  SettledSeconds(4);
  // The early event keeps its place in the queue, so it goes ahead of the register that Init adds.
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"event:early", "register", "login"}));
}

// The events table (sdk/analytics/AnalyticsEvents.json) is what the log server reads records by:
// each event's field i travels as "arg<i+1>", up to the table's slots.
TEST_F(LogServerClient, EachEventOfTheEventsTableLeavesWithItsFieldsInTheTablesSlots) {
  std::ifstream in(std::string(PEL_TEST_RESOURCE_DIR) + "/../../sdk/analytics/AnalyticsEvents.json");
  const nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
  // Parsing was told not to throw, so a missing or malformed table ends up here as a failed
  // assertion.
  ASSERT_TRUE(table.is_object() && table["events"].is_array() && table["slots"].is_number_integer());
  const int slots = table["slots"];
  VantuSDK::Init();
  std::vector<std::string> expected;
  for (const auto& e : table["events"]) {
    VantuSDK::TraceData data;
    // The ordered type keeps keys as inserted, which the later comparison of dumped text depends
    // on.
    nlohmann::ordered_json body = {{"eventKey", e["name"]}};
    int i = 0;
    for (const auto& f : e["fields"]) {
      // The value names both event and field, so a field sent in the wrong slot or with the wrong
      // event is told apart.
      const std::string value = e["name"].get<std::string>() + "." + f["key"].get<std::string>();
      data.emplace_back(f["key"], value);
      // All fields are handed to the client, but only the first ones, up to the slot count, are
      // expected in the body.
      if (++i <= slots) body["arg" + std::to_string(i)] = value;
    }
    VantuSDK::TraceEvent(e["name"], data);
    expected.push_back(body.dump());
  }
  // One second for each event, two for register and login, and two to spare.
  SettledSeconds(static_cast<int>(expected.size()) + 4);
  std::vector<std::string> got;
  for (const ReceivedRecord& r : server_.Stored())
    if (r.name == "event") got.push_back(r.body);
  EXPECT_EQ(got, expected);
}

TEST_F(LogServerClient, RecordsThatFindTheDiskFullAreWrittenWhenSpaceReturnsOrAtQuit) {
  for (bool untilQuit : {false, true}) {
    SCOPED_TRACE(untilQuit ? "space returns just before the quit" : "space returns while the game runs");
    // No server: whatever is made stays in the outbox.
    RestartWith("http://127.0.0.1:" + std::to_string(ClosedPort()));
    Prefs::DeleteAll();
    // The second pass may find records the first one left, so the counts below are taken relative
    // to this.
    const std::int64_t before = AnalyticsOutbox().Count();
    VantuSDK::Init();
    Frames(1);
    // SQLite applies max_page_count to one connection, so the limit has to be set on the client's
    // own.
    sqlite3* db = Client().outbox()->connection();
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr),
              SQLITE_OK);  // the file's size now
    const int errorsBefore = log_->Count("analytics outbox: cannot write");
    // Over 3000 bytes each, about 42 KB together, so that free room in the existing pages cannot
    // take them in.
    for (int i = 0; i < 14; ++i) VantuSDK::TraceEvent("full" + std::to_string(i), {{"pad", std::string(3000, 'p')}});
    SettledSeconds(3);
    EXPECT_EQ(AnalyticsOutbox().Count(), before + 2) << "only register and login are on disk";
    EXPECT_EQ(log_->Count("analytics outbox: cannot write"), errorsBefore + 1) << "logged once, not every try";
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
    // The quit must write them without another frame; otherwise 1.1 s is enough to reach the next
    // one-second retry.
    if (untilQuit) rt().SendApplicationQuit();
    else SettledSeconds(1.1);
    // Register, login and the 14 padded events.
    EXPECT_EQ(AnalyticsOutbox().Count(), before + 16);
  }
}

TEST_F(LogServerClient, AFileAnotherCopyHoldsKeepsTheFrameGoingAndGetsTheRecordsOnceFree) {
  VantuSDK::Init();
  Reachability::Override(NotReachable);
  // Gets register and login into the file before the other connection locks it.
  Frames(1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dataDir_ + "/prefs.sqlite").c_str(), &other), SQLITE_OK);
  // Takes SQLite's write lock at once, without changing anything; until the COMMIT other
  // connections can read but not write.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);  // mid-write
  for (int i = 0; i < 5; ++i) VantuSDK::TraceEvent("held" + std::to_string(i), {});
  Frames(120);
  EXPECT_TRUE(Client().outbox()->HasQueued()) << "kept, waiting for the file";
  EXPECT_FALSE(log_->Contains("analytics outbox: cannot")) << "a busy file is no failure";
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // A second and one frame, enough for the next try at writing.
  Frames(61);
  EXPECT_FALSE(Client().outbox()->HasQueued());
  // Register and login from before the lock, and the five held events.
  EXPECT_EQ(AnalyticsOutbox().Count(), 7);
}

TEST_F(LogServerClient, AChangeOfNetworkStateIsSeenWithinASecondNotReadEveryFrame) {
  Reachability::Override(NotReachable);
  VantuSDK::Init();
  // The last reading was at 3 s. After 0.4 s more the time is 3.9 s and it still holds; 0.2 s
  // later the reading at 4 s finds the network, and register goes.
  SettledSeconds(3.5);  // offline, read at each whole second
  Reachability::Override(ReachableViaLocalAreaNetwork);
  SettledSeconds(0.4);
  EXPECT_TRUE(server_.Stored().empty()) << "the state read half a second ago still holds";
  SettledSeconds(0.2);
  EXPECT_EQ(StoredNames(), std::vector<std::string>{"register"});
}

}  // namespace
}  // namespace pel::test
