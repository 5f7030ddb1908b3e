// The report figures from known sets of records, and who may read them.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>

#include <nlohmann/json.hpp>
#include <thread>

#include "LogServerFixture.h"
#include "servers/logserver/Clock.h"
#include "servers/logserver/RecordStore.h"
#include "servers/logserver/Report.h"
#include "servers/logserver/Rollup.h"

namespace pel::logserver::test {
namespace {

class ReportTest : public ::testing::TestWithParam<std::string> {};

const int64_t kDay = *DateToDay("2026-03-02");

// Writes records straight into the store with the receipt times a test needs.
class Seeder {
 public:
  explicit Seeder(const std::string& db) : store_(OpenRecordStore(db)) {}
  void Add(const std::string& name, const std::string& player, int64_t day, nlohmann::json body,
           int64_t secondInDay = 3600) {
    NewRecord r{"pelmora",
                name,
                player,
                HexId(0x5eed, ++count_),
                day * kMillisPerDay + secondInDay * 1000 + static_cast<int64_t>(count_),
                body.dump()};
    ASSERT_EQ(store_->Insert(r), InsertOutcome::Stored);
  }
  void Event(const std::string& player, int64_t day, const std::string& key, std::vector<std::string> args = {}) {
    nlohmann::ordered_json body = {{"eventKey", key}};
    for (size_t i = 0; i < args.size(); ++i) body["arg" + std::to_string(i + 1)] = args[i];
    Add("event", player, day, nlohmann::json::parse(body.dump()));
  }
  RecordStore& store() { return *store_; }

 private:
  std::unique_ptr<RecordStore> store_;
  uint64_t count_ = 0;
};

std::string Player(int n) { return HexId(0x9a1e, static_cast<uint64_t>(n)); }

nlohmann::json GetReport(httplib::Client& client, const std::string& from, const std::string& to) {
  auto res = client.Get(("/api/report?from=" + from + "&to=" + to).c_str(),
                        {{"Authorization", "Bearer test-report-token"}});
  if (!res || res->status != 200) {
    ADD_FAILURE() << "report refused: " << (res ? res->body : "no answer");
    return {};
  }
  return nlohmann::json::parse(res->body);
}

TEST_P(ReportTest, FunnelAdsVersionsAndPlayTimeFromKnownRecords) {
  PEL_STORE_OR_SKIP(db, GetParam());
  {
    Seeder s(db);
    // Ten players start level 1; eight finish it and start level 2; six finish that and start
    // level 3; four finish level 3.
    for (int p = 0; p < 10; ++p) {
      s.Add("register", Player(p), kDay, {{"device", "phone"}});
      for (int level = 1; level <= 3; ++level) {
        const int reached = level == 1 ? 10 : level == 2 ? 8 : 6;
        const int finished = level == 1 ? 8 : level == 2 ? 6 : 4;
        if (p >= reached) break;
        s.Event(Player(p), kDay, "start_stage", {std::to_string(level)});
        if (p >= finished) break;
        const int seconds = level == 1 ? 10 + p : level == 2 ? 20 : 30 + 10 * p;
        s.Event(Player(p), kDay, "end_stage", {std::to_string(level), std::to_string(seconds)});
      }
    }
    s.Event(Player(9), kDay, "start_stage", {"1"});  // a retry counts the player once
    s.Event(Player(0), kDay, "hint1_click", {"1"});
    s.Event(Player(0), kDay, "hint1_click", {"2"});
    s.Event(Player(1), kDay, "hint1_click", {"1"});
    s.Event(Player(2), kDay, "<script>alert(1)</script>");
    s.Add("ads", Player(0), kDay, {{"adsId", "NextLevel"}, {"wakeUp", 3}, {"wakeUpSucess", 2}, {"finish", 1}});
    s.Add("ads", Player(1), kDay, {{"adsId", "NextLevel"}, {"wakeUp", 2}, {"wakeUpSucess", 1}, {"finish", 1}});
    s.Add("ads", Player(1), kDay, {{"adsId", "Hint"}, {"wakeUp", 1}, {"wakeUpSucess", 0}, {"finish", 0}});
    s.Add("login", Player(0), kDay, {{"times", 1}, {"version", "1.0"}}, 100);
    s.Add("login", Player(0), kDay, {{"times", 1}, {"version", "1.1"}}, 200);
    s.Add("login", Player(1), kDay, {{"times", 1}, {"version", "1.0"}});
    s.Add("playTime", Player(0), kDay, {{"playTime", 300}});
    s.Add("playTime", Player(1), kDay, {{"playTime", 120}});
    // Outside the range: the day after.
    s.Event(Player(0), kDay + 1, "start_stage", {"4"});
  }
  ServerProcess server(db);
  auto client = server.Client();
  const auto report = GetReport(*client, DayToDate(kDay), DayToDate(kDay));
  ASSERT_FALSE(report.is_null());

  const auto levels = report["levels"];
  ASSERT_EQ(levels.size(), 3u) << levels.dump();
  struct Expected {
    int level, started, finished;
    double median;
    int stopped;
  };
  const Expected expected[] = {{1, 10, 8, 13.5, 2}, {2, 8, 6, 20, 2}, {3, 6, 4, 45, 2}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(levels[i].dump());
    EXPECT_EQ(levels[i]["level"], expected[i].level);
    EXPECT_EQ(levels[i]["started"], expected[i].started);
    EXPECT_EQ(levels[i]["finished"], expected[i].finished);
    EXPECT_DOUBLE_EQ(levels[i]["medianSeconds"].get<double>(), expected[i].median);
    EXPECT_EQ(levels[i]["stopped"], expected[i].stopped);
  }

  EXPECT_EQ(report["ads"], nlohmann::json::parse(R"([
    {"position":"Hint","asked":1,"shown":0,"finished":0,"shownRate":0.0,"finishedRate":null},
    {"position":"NextLevel","asked":5,"shown":3,"finished":2,"shownRate":0.6,"finishedRate":0.6666666666666666}])"));
  EXPECT_EQ(report["versions"],
            nlohmann::json::parse(R"([{"version":"1.0","players":1},{"version":"1.1","players":1}])"));
  EXPECT_EQ(report["events"], nlohmann::json::parse(R"([
    {"key":"<script>alert(1)</script>","count":1,"players":1},
    {"key":"hint1_click","count":3,"players":2}])"));
  ASSERT_EQ(report["days"].size(), 1u);
  EXPECT_EQ(report["days"][0]["active"], 10);
  EXPECT_EQ(report["days"][0]["installs"], 10);
  EXPECT_EQ(report["days"][0]["playSeconds"], 420);
  EXPECT_DOUBLE_EQ(report["days"][0]["playSecondsPerPlayer"].get<double>(), 42.0);
  EXPECT_EQ(report["players"], 10);

  // The page shows the same funnel, with the players' texts escaped.
  auto page = client->Get(("/?from=" + DayToDate(kDay) + "&to=" + DayToDate(kDay)).c_str(),
                          {{"Authorization", "Bearer test-report-token"}});
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<tr><td>Level 3</td><td>6</td><td>4</td><td>66.7%</td><td>45.0 s</td>"
                            "<td>2</td></tr>"),
            std::string::npos);
  EXPECT_NE(page->body.find("<svg"), std::string::npos);
  EXPECT_NE(page->body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(page->body.find("<script"), std::string::npos);
}

TEST_P(ReportTest, PlayersWhoFinishedTheGameAndTheDailyMean) {
  PEL_STORE_OR_SKIP(db, GetParam());
  {
    Seeder s(db);
    // Three-level game: players 0 and 2 play it through, and the game then starts level 4;
    // player 1 finishes level 3 and stops before that; player 3 stops in level 2.
    for (int p = 0; p < 4; ++p) {
      s.Add("register", Player(p), kDay, {{"device", "phone"}});
      const int last = p == 3 ? 1 : 3;
      for (int level = 1; level <= last; ++level) {
        s.Event(Player(p), kDay, "start_stage", {std::to_string(level)});
        s.Event(Player(p), kDay, "end_stage", {std::to_string(level), "12"});
      }
      if (p == 3) s.Event(Player(p), kDay, "start_stage", {"2"});
      if (p == 0 || p == 2) s.Event(Player(p), kDay, "start_stage", {"4"});
    }
    s.Add("playTime", Player(0), kDay + 1, {{"playTime", 60}});
  }
  ServerProcess threeLevels(db, {"--levels", "3"});
  auto client = threeLevels.Client();
  const auto report = GetReport(*client, DayToDate(kDay - 3), DayToDate(kDay + 1));
  ASSERT_FALSE(report.is_null());
  EXPECT_EQ(report["levelCount"], 3);
  EXPECT_EQ(report["finishedGame"], 2);
  ASSERT_EQ(report["levels"].size(), 3u) << report["levels"].dump();
  EXPECT_EQ(report["levels"][1]["stopped"], 1);  // player 3
  EXPECT_EQ(report["levels"][2]["stopped"], 0);  // finished level 3: not stopped there
  // Four players on the install day and one the next: the days before the install are not
  // days without players.
  EXPECT_DOUBLE_EQ(report["dailyActiveMean"].get<double>(), 2.5);
  auto page = client->Get(("/?from=" + DayToDate(kDay) + "&to=" + DayToDate(kDay)).c_str(),
                          {{"Authorization", "Bearer test-report-token"}});
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<tr class=\"done\"><td title=\"all 3 levels\">Finished the game</td><td></td><td>2</td>"),
            std::string::npos);
  EXPECT_EQ(page->body.find("Level 4"), std::string::npos);

  // With the shipped count, level 4 is a level like the others.
  ServerProcess shipped(db);
  const auto asShipped = GetReport(*shipped.Client(), DayToDate(kDay), DayToDate(kDay));
  EXPECT_EQ(asShipped["levelCount"], 32);
  EXPECT_EQ(asShipped["finishedGame"], 0);
  ASSERT_EQ(asShipped["levels"].size(), 4u);
  EXPECT_EQ(asShipped["levels"][3]["started"], 2);
}

TEST_P(ReportTest, ReportsFollowRecordsThatComeLaterForEarlierDays) {
  PEL_STORE_OR_SKIP(db, GetParam());
  Seeder s(db);
  s.Add("register", Player(1), kDay + 2, {{"device", "phone"}});
  s.Event(Player(1), kDay + 2, "end_stage", {"1", "12.34"});
  auto before = BuildReport(s.store(), "pelmora", kDay, kDay + 2, kDay + 9);
  EXPECT_EQ(before.days[2].installs, 1);
  EXPECT_EQ(before.records, 2);
  ASSERT_EQ(before.levels.size(), 1u);
  EXPECT_DOUBLE_EQ(*before.levels[0].medianSeconds, 12.3);  // kept to a tenth of a second
  // The digests of the days read are now up to date with every day's records.
  auto sorted = [](std::vector<std::pair<int64_t, int64_t>> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(s.store().DigestMarks("pelmora")), sorted(s.store().DayMarks("pelmora")));

  // The same player's records from two days earlier arrive (an outbox sent late): the install
  // moves to that day, the day comes back a day later, and the funnel takes the new times.
  s.Add("register", Player(1), kDay, {{"device", "phone"}});
  s.Event(Player(1), kDay, "end_stage", {"1", "20"});
  s.Event(Player(1), kDay, "end_stage", {"1", "30"});
  auto after = BuildReport(s.store(), "pelmora", kDay, kDay + 2, kDay + 9);
  EXPECT_EQ(after.days[0].installs, 1);
  EXPECT_EQ(after.days[2].installs, 0);
  EXPECT_EQ(after.installs, 1);
  EXPECT_EQ(after.records, 5);
  ASSERT_EQ(after.retention.size(), 1u);
  EXPECT_EQ(after.retention[0].day, kDay);
  EXPECT_EQ(after.retention[0].back1, 0);
  EXPECT_DOUBLE_EQ(*after.levels[0].medianSeconds, 20.0);
  EXPECT_EQ(after.days[0].active, 1);
  EXPECT_EQ(after.days[1].active, 0);
  EXPECT_EQ(after.days[2].active, 1);
}

TEST_P(ReportTest, RetentionByInstallDay) {
  PEL_STORE_OR_SKIP(db, GetParam());
  const int64_t d0 = kDay, d1 = kDay + 1, d2 = kDay + 2;
  struct PlayerDays {
    int player;
    int64_t install;
    std::vector<int64_t> back;
  };
  const std::vector<PlayerDays> players = {
      {1, d0, {d0 + 1, d0 + 7}}, {2, d0, {d0 + 1, d0 + 3}},         {3, d0, {}},       {4, d1, {d1 + 7}},
      {5, d1, {d1 + 1}},         {6, d2, {d2 + 1, d2 + 7, d2 + 8}}, {7, d0 - 5, {d1}},  // installed before the range:
                                                                                        // active in it, no install in
                                                                                        // it
  };
  Seeder s(db);
  for (const auto& p : players) {
    s.Add("register", Player(p.player), p.install, {{"device", "phone"}});
    s.Add("login", Player(p.player), p.install, {{"times", 1}, {"version", "1.0"}}, 7200);
    for (int64_t day : p.back) s.Add("login", Player(p.player), day, {{"times", 1}, {"version", "1.0"}});
  }
  struct Row {
    int64_t day, installs, back1, back7;
    std::optional<double> day1, day7;
  };
  struct Case {
    const char* name;
    int64_t today;
    std::vector<Row> rows;
  };
  const std::vector<Case> cases = {
      {"every day come", d2 + 7, {{d0, 3, 2, 1, 2.0 / 3, 1.0 / 3}, {d1, 2, 1, 1, 0.5, 0.5}, {d2, 1, 1, 1, 1.0, 1.0}}},
      {"day 7 not yet come",
       d2 + 1,
       {{d0, 3, 2, 1, 2.0 / 3, std::nullopt}, {d1, 2, 1, 1, 0.5, std::nullopt}, {d2, 1, 1, 1, 1.0, std::nullopt}}},
      {"only the first cohort's day 7 come",
       d0 + 7,
       {{d0, 3, 2, 1, 2.0 / 3, 1.0 / 3}, {d1, 2, 1, 1, 0.5, std::nullopt}, {d2, 1, 1, 1, 1.0, std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Report r = BuildReport(s.store(), "pelmora", d0, d2, c.today);
    ASSERT_EQ(r.retention.size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const auto& got = r.retention[i];
      const auto& want = c.rows[i];
      SCOPED_TRACE(DayToDate(want.day));
      EXPECT_EQ(got.day, want.day);
      EXPECT_EQ(got.installs, want.installs);
      EXPECT_EQ(got.back1, want.back1);
      EXPECT_EQ(got.back7, want.back7);
      ASSERT_EQ(got.day1.has_value(), want.day1.has_value());
      if (want.day1) {
        EXPECT_DOUBLE_EQ(*got.day1, *want.day1);
      }
      ASSERT_EQ(got.day7.has_value(), want.day7.has_value());
      if (want.day7) {
        EXPECT_DOUBLE_EQ(*got.day7, *want.day7);
      }
    }
    EXPECT_EQ(r.installs, 6);
    ASSERT_EQ(r.days.size(), 3u);
    EXPECT_EQ(r.days[1].active, 5);  // players 1, 2 and 7 came back, players 4 and 5 installed
  }

  // The same figures reach the API.
  ServerProcess server(db);
  auto report = GetReport(*server.Client(), DayToDate(d0), DayToDate(d2));
  ASSERT_EQ(report["retention"].size(), 3u);
  EXPECT_EQ(report["retention"][0]["installDate"], DayToDate(d0));
  EXPECT_EQ(report["retention"][0]["back1"], 2);
  EXPECT_DOUBLE_EQ(report["retention"][1]["day7"].get<double>(), 0.5);
}

// Runs one statement on the database behind a store location, bypassing the store.
void ExecuteSql(const std::string& db, const std::string& sql) {
  if (db.rfind("sqlite:", 0) == 0) {
    sqlite3* conn = nullptr;
    ASSERT_EQ(sqlite3_open(db.substr(7).c_str(), &conn), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(conn);
    sqlite3_close(conn);
  } else {
    PGconn* conn = PQconnectdb(db.c_str());
    PGresult* r = PQexec(conn, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
  }
}

TEST_P(ReportTest, PlayerMadeLevelsHaveTheirOwnFiguresAndAnOlderDatabaseGetsThem) {
  PEL_STORE_OR_SKIP(db, GetParam());
  const std::string today = DayToDate(DayOfMillis(NowMillis()));
  const std::string tower = "Tower <b>1</b>";
  auto expectFigures = [&](const nlohmann::json& report) {
    nlohmann::json want = nlohmann::json::parse(R"({"players":3,"winners":2,"starts":6,"wins":2,
      "secondsPlayed":42.5,"mostPlayed":[{"name":"Tower <b>1</b>","starts":3,"wins":2},
      {"name":"Ramp","starts":2,"wins":0}]})");
    want["mostPlayed"].push_back({{"name", std::string(80, 'x') + "\u2026"}, {"starts", 1}, {"wins", 0}});
    EXPECT_EQ(report["userLevels"], want);
    // The worlds' funnel and the other events hold the worlds' levels only.
    ASSERT_EQ(report["levels"].size(), 1u) << report["levels"].dump();
    EXPECT_EQ(report["levels"][0]["started"], 1);
    for (const auto& e : report["events"])
      EXPECT_EQ(e["key"].get<std::string>().rfind("user_level", 0), std::string::npos);
  };
  {
    ServerProcess server(db);
    auto client = server.Client();
    auto event = [&](int player, nlohmann::ordered_json body) {
      auto res = Send(*client, {"event", Player(player), body.dump(), ""});
      ASSERT_TRUE(res);
      ASSERT_EQ(res->status, 201) << res->body;
    };
    // Players 0 and 1 win the tower (0 after a retry), 1 then starts the ramp, 2 never wins it;
    // player 3 plays the worlds' first level.
    event(0, {{"eventKey", "user_level_start"}, {"arg1", tower}});
    event(0, {{"eventKey", "user_level_start"}, {"arg1", tower}});
    event(0, {{"eventKey", "user_level_end"}, {"arg1", tower}, {"arg2", "12"}});
    event(1, {{"eventKey", "user_level_start"}, {"arg1", tower}});
    event(1, {{"eventKey", "user_level_end"}, {"arg1", tower}, {"arg2", "30.5"}});
    event(1, {{"eventKey", "user_level_start"}, {"arg1", "Ramp"}});
    event(2, {{"eventKey", "user_level_start"}, {"arg1", "Ramp"}});
    event(2, {{"eventKey", "user_level_start"}, {"arg1", std::string(3000, 'x')}});  // kept as its first 80 bytes
    event(3, {{"eventKey", "start_stage"}, {"arg1", "1"}});
    event(3, {{"eventKey", "end_stage"}, {"arg1", "1"}, {"arg2", "12"}});
    const auto report = GetReport(*client, today, today);
    ASSERT_FALSE(report.is_null());
    expectFigures(report);

    // The page shows them on a card of their own, the names escaped.
    auto page = client->Get(("/?from=" + today + "&to=" + today).c_str(),
                            {{"Authorization", "Bearer test-report-token"}});
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    const std::string& h = page->body;
    const size_t card = h.find("<h2>Player-made levels</h2>");
    ASSERT_NE(card, std::string::npos);
    EXPECT_NE(h.find("<b>3</b><span>players who played one</span>", card), std::string::npos);
    EXPECT_NE(h.find("<b>6</b><span>starts</span>", card), std::string::npos);
    EXPECT_NE(h.find("<b>2</b><span>wins</span>", card), std::string::npos);
    EXPECT_NE(h.find("<b>0.7 min</b><span>time played in won levels</span>", card), std::string::npos);
    EXPECT_NE(h.find("<tr><td>Tower &lt;b&gt;1&lt;/b&gt;</td><td>3</td><td>2</td><td>66.7%</td></tr>", card),
              std::string::npos);
    EXPECT_EQ(h.find("<b>1</b>"), std::string::npos) << "a level's name reached the page unescaped";
  }

  // A database whose digests were made before they held these levels: the digests as an older
  // server wrote them, and the schema version it left.
  const int64_t day = DayOfMillis(NowMillis());
  std::string old;
  {
    auto store = OpenRecordStore(db);
    int64_t mark = 0;
    for (const auto& [d, m] : store->DigestMarks("pelmora")) {
      if (d == day) mark = m;
    }
    ASSERT_GT(mark, 0);
    store->ForEachDigest("pelmora", day, day, [&](int64_t, const std::string& text) {
      const size_t headEnd = text.find('\n');
      auto head = nlohmann::json::parse(text.substr(0, headEnd));
      head.erase("v");
      head.erase("u");
      old = text.substr(headEnd);
      old.erase(old.size() - 1);  // the two lists of players who played and won them
      old.erase(old.rfind('\n'));
      old.erase(old.rfind('\n') + 1);
      old = head.dump() + old;
    });
    ASSERT_FALSE(old.empty());
    // Read as it is, it would give no player-made levels at all: it is refused instead.
    EXPECT_THROW(ParseDigest(day, old), StoreError);
    store->PutDigest("pelmora", day, mark, old);
  }
  ExecuteSql(db, "DELETE FROM schema_version WHERE version = 4");
  ServerProcess upgraded(db);
  const auto report = GetReport(*upgraded.Client(), DayToDate(day), DayToDate(day));
  ASSERT_FALSE(report.is_null());
  expectFigures(report);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& engine) { return engine.param; });

TEST(ReportAccess, ReportsNeedTheToken) {
  PEL_STORE_OR_SKIP(db, "sqlite");
  ServerProcess server(db);
  auto client = server.Client();
  client->set_follow_location(false);
  struct Case {
    const char* path;
    httplib::Headers headers;
    int status;
  };
  const std::vector<Case> cases = {
      {"/api/report", {}, 401},
      {"/api/report", {{"Authorization", "Bearer wrong"}}, 401},
      {"/api/report", {{"Authorization", "Bearer test-report-tokeN"}}, 401},
      {"/api/report", {{"Authorization", "Bearer test-report-token-and-more"}}, 401},
      {"/api/report", {{"Authorization", "test-report-token"}}, 401},
      {"/api/report", {{"Cookie", "pelmora_report=test-report-token"}}, 401},
      {"/api/report", {{"Authorization", "Bearer test-report-token"}}, 200},
      {"/api/records.csv", {}, 401},
      {"/api/records.csv", {{"Authorization", "Bearer test-report-token"}}, 200},
      {"/", {}, 401},
      {"/", {{"Authorization", "Bearer nope"}}, 401},
      {"/", {{"Authorization", "Bearer test-report-token"}}, 200},
  };
  for (const auto& c : cases) {
    auto res = client->Get(c.path, c.headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << c.path << " " << (c.headers.empty() ? "" : c.headers.begin()->second);
    if (c.status == 401) {
      EXPECT_EQ(res->body.find("Level funnel"), std::string::npos);
    }
  }

  // A browser signs in through the form and then carries a cookie, not the token itself.
  auto wrong = client->Post("/login", "token=guess", "application/x-www-form-urlencoded");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  EXPECT_FALSE(wrong->has_header("Set-Cookie"));
  auto login = client->Post("/login", "token=test-report-token", "application/x-www-form-urlencoded");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 303);
  const std::string cookie = login->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_EQ(cookie.find("test-report-token"), std::string::npos);
  const std::string pair = cookie.substr(0, cookie.find(';'));
  auto page = client->Get("/", {{"Cookie", "other=1; " + pair}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Level funnel"), std::string::npos);
  const std::string forgedPair = pair.substr(0, pair.size() - 1) + (pair.back() == '0' ? "1" : "0");
  auto forged = client->Get("/", {{"Cookie", forgedPair}});
  ASSERT_TRUE(forged);
  EXPECT_EQ(forged->status, 401);
  // The cookie lapses (the browser is told when), and signing out makes the browser drop it.
  EXPECT_NE(cookie.find("; Max-Age=43200;"), std::string::npos) << cookie;
  auto logout = client->Post("/logout", "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(logout);
  EXPECT_EQ(logout->status, 303);
  EXPECT_EQ(logout->get_header_value("Set-Cookie").rfind("pelmora_report=; Path=/; Max-Age=0;", 0), 0u);
  // The page and every other answer carry the headers that keep a browser from running,
  // framing or guessing anything.
  for (const auto* res : {&page, &forged, &logout}) {
    EXPECT_EQ((*res)->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ((*res)->get_header_value("X-Frame-Options"), "DENY");
    EXPECT_EQ((*res)->get_header_value("Referrer-Policy"), "no-referrer");
    EXPECT_EQ((*res)->get_header_value("Content-Security-Policy").rfind("default-src 'none';", 0), 0u);
  }

  // Malformed ranges are refused with a reason.
  for (const char* q : {"?from=2026-02-30", "?to=yesterday", "?from=2026-03-05&to=2026-03-01",
                        "?from=1990-01-01&to=2026-01-01", "?project=other"}) {
    auto res = client->Get((std::string("/api/report") + q).c_str(), {{"Authorization", "Bearer test-report-token"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << q;
  }
}

TEST(ReportAccess, ASignInLastsAsLongAsTheServerSays) {
  PEL_STORE_OR_SKIP(db, "sqlite");
  ServerProcess server(db, {"--session-seconds", "1"});
  auto client = server.Client();
  auto login = client->Post("/login", "token=test-report-token", "application/x-www-form-urlencoded");
  ASSERT_TRUE(login);
  const std::string cookie = login->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("; Max-Age=1;"), std::string::npos) << cookie;
  const std::string pair = cookie.substr(0, cookie.find(';'));
  auto fresh = client->Get("/", {{"Cookie", pair}});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->status, 200);
  // The server itself refuses the cookie once its time is up, whatever the browser keeps.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  auto stale = client->Get("/", {{"Cookie", pair}});
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->status, 401);
}

TEST(ReportAccess, WithoutATokenReportsAreOff) {
  PEL_STORE_OR_SKIP(db, "sqlite");
  ServerProcess server(db, {}, /*token=*/"");
  auto client = server.Client();
  for (const char* path : {"/", "/api/report", "/api/records.csv"}) {
    auto res = client->Get(path, {{"Authorization", "Bearer "}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << path;
  }
  auto login = client->Post("/login", "token=", "application/x-www-form-urlencoded");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 403);
  // Ingestion needs no token.
  auto res = Send(*client, {"playTime", HexId(1, 2), R"({"playTime":3})", ""});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
}

}  // namespace
}  // namespace pel::logserver::test
