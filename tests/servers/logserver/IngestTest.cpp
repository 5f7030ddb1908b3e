// Ingestion through the real server program, on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>

#include "LogServerFixture.h"
#include "servers/logserver/Clock.h"
#include "servers/logserver/RecordStore.h"

namespace pel::logserver::test {
namespace {

// Runs each case once per database engine, with the engine's name as the test parameter. Cases
// that post over HTTP to a server process then open the same database through OpenRecordStore, so
// the answer a client gets and the row that was kept are checked separately. Other steps call the
// store directly where a test needs exact dates, and ExecuteSql goes around the store to plant a
// row. Since server and test share the database, a store opened early in a case also sees records
// the server adds later.
class IngestTest : public ::testing::TestWithParam<std::string> {};

// Runs one statement on the database behind a store location, bypassing the store.
void ExecuteSql(const std::string& db, const std::string& sql) {
  // The prefix is seven characters long and the rest is the file path; any other location goes to
  // libpq as a connection string.
  if (db.rfind("sqlite:", 0) == 0) {
    sqlite3* conn = nullptr;
    // A failed assertion returns from this helper only; the calling test goes on, marked as
    // failed.
    ASSERT_EQ(sqlite3_open(db.substr(7).c_str(), &conn), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(conn);
  } else {
    PGconn* conn = PQconnectdb(db.c_str());
    PGresult* r = PQexec(conn, sql.c_str());
    // This status is for statements that return no rows, so a SELECT would be reported as a
    // failure here. The error text has to be read before the connection is finished.
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
  }
}

std::vector<StoredRecord> AllRecords(RecordStore& store, const std::string& project = "pelmora") {
  std::vector<StoredRecord> out;
  // The range takes in every date from the epoch on. Records are copied into the list in the order
  // the store visits them, which several cases compare against.
  store.ForEachInRange(project, 0, INT64_MAX, [&](const StoredRecord& r) { out.push_back(r); });
  return out;
}

TEST_P(IngestTest, EachRecordKindIsStoredWithItsMembers) {
  PEL_STORE_OR_SKIP(db, GetParam());
  ServerProcess server(db);
  auto client = server.Client();
  const std::string player = HexId(0xabc, 1);
  // The five kinds exactly as the game's client writes them: compact, members in order.
  const std::vector<WireRecord> records = {
      {"register", player, R"({"device":"Desktop PC x86_64"})", HexId(1, 1)},
      {"login", player, R"({"times":1,"version":"1.4.2"})", HexId(1, 2)},
      {"playTime", player, R"({"playTime":318})", HexId(1, 3)},
      {"event", player, R"({"eventKey":"end_stage","arg1":"3","arg2":"41"})", HexId(1, 4)},
      {"event", player, R"({"eventKey":"hint1_click"})", HexId(1, 5)},
      {"ads", player, R"({"adsId":"NextLevel","wakeUp":3,"wakeUpSucess":2,"finish":1})", HexId(1, 6)},
      {"event", player, R"({"eventKey":"关卡","arg1":"ünï"})", ""},
  };
  // Taken before the first request and again after the last, so each receipt time must fall
  // between the two.
  const int64_t before = NowMillis();
  for (const auto& r : records) {
    auto res = Send(*client, r);
    ASSERT_TRUE(res) << r.name;
    EXPECT_EQ(res->status, 201) << r.name << ": " << res->body;
  }
  const int64_t after = NowMillis();

  auto store = OpenRecordStore(db);
  const auto stored = AllRecords(*store);
  // Stops the case on a wrong count, since the loop below uses one index for both lists.
  ASSERT_EQ(stored.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].body);
    EXPECT_EQ(stored[i].project, "pelmora");
    EXPECT_EQ(stored[i].name, records[i].name);
    EXPECT_EQ(stored[i].uuid, player);
    // The last record was sent without an id, so an empty one is expected back for it.
    EXPECT_EQ(stored[i].recordId, records[i].recordId);
    // Both sides are parsed first, so a difference in spacing or member order does not count.
    EXPECT_EQ(nlohmann::json::parse(stored[i].body), nlohmann::json::parse(records[i].body));
    EXPECT_GE(stored[i].receivedAt, before);
    EXPECT_LE(stored[i].receivedAt, after);
  }

  // The CSV export holds the same records, bodies quoted.
  httplib::Headers auth = {{"Authorization", "Bearer test-report-token"}};
  const std::string today = DayToDate(DayOfMillis(NowMillis()));
  auto csv = client->Get(("/api/records.csv?from=" + today + "&to=" + today).c_str(), auth);
  ASSERT_TRUE(csv);
  ASSERT_EQ(csv->status, 200);
  EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
  // The search starts at the comma before the record name, leaving out the columns ahead of it.
  // Inside the quoted body each quote is doubled, as CSV requires.
  EXPECT_NE(csv->body.find(",ads," + player + "," + HexId(1, 6) +
                           R"(,"{""adsId"":""NextLevel"",""wakeUp"":3,""wakeUpSucess"":2,""finish"":1}")"),
            std::string::npos)
      << csv->body;
  size_t lines = 0;
  for (char c : csv->body) lines += c == '\n';
  // Seven records must give eight lines. Counting newlines works because none of the bodies
  // contains one.
  EXPECT_EQ(lines, records.size() + 1);
}

TEST_P(IngestTest, MalformedRequestsAreRefusedAndNothingIsStored) {
  PEL_STORE_OR_SKIP(db, GetParam());
  ServerProcess server(db);
  auto client = server.Client();
  const std::string ok = HexId(7, 7);
  struct Case {
    std::string path;
    std::string body;
    std::string recordId;
    std::string reason;
  };
  // 70 * 1024 is 71680 characters, which puts the body over the limit of 65536 by its text alone.
  const std::string big = R"({"eventKey":")" + std::string(70 * 1024, 'x') + R"("})";
  // Each case gives the exact reason expected. Bodies with a zero byte are joined as std::string,
  // because a plain C string would end at that byte and the text after it would not be sent.
  const std::vector<Case> cases = {
      {"/log/otherproject/event/" + ok, R"({"eventKey":"a"})", "", "unknown project"},
      {"/log/Pelmora/event/" + ok, R"({"eventKey":"a"})", "", "unknown project"},
      {"/log/pelmora/events/" + ok, R"({"eventKey":"a"})", "", "unknown record name"},
      {"/log/pelmora/Event/" + ok, R"({"eventKey":"a"})", "", "unknown record name"},
      {"/log/pelmora/event/" + HexId(7, 7).substr(1), R"({"eventKey":"a"})", "",
       "uuid is not 32 lower-case hex digits"},
      {"/log/pelmora/event/" + std::string(32, 'A'), R"({"eventKey":"a"})", "", "uuid is not 32 lower-case hex digits"},
      {"/log/pelmora/event/" + std::string(31, 'a') + "g", R"({"eventKey":"a"})", "",
       "uuid is not 32 lower-case hex digits"},
      {"/log/pelmora/event/" + ok + "/more", R"({"eventKey":"a"})", "", "path is not /log/{project}/{name}/{uuid}"},
      {"/log/pelmora/event/" + ok, R"({"eventKey":"a"})", std::string(32, 'F'),
       "X-Record-Id is not 32 lower-case hex digits"},
      {"/log/pelmora/event/" + ok, R"({"eventKey":"a"})", "1234", "X-Record-Id is not 32 lower-case hex digits"},
      {"/log/pelmora/event/" + ok, big, "", "body larger than 65536 bytes"},
      {"/log/pelmora/event/" + ok, "eventKey=a", "", "body is not JSON"},
      {"/log/pelmora/event/" + ok, R"({"eventKey":"a")", "", "body is not JSON"},
      {"/log/pelmora/event/" + ok, "", "", "body is not JSON"},
      {"/log/pelmora/event/" + ok, R"(["eventKey","a"])", "", "body is not a JSON object"},
      {"/log/pelmora/event/" + ok, std::string(R"({"eventKey":"a"})") + '\0' + "more text", "", "body is not JSON"},
      {"/log/pelmora/event/" + ok, std::string(R"({"eventKey":"a"})") + '\0', "", "body is not JSON"},
      {"/log/pelmora/event/" + ok, R"({"eventKey":"a"} trailing)", "", "body is not JSON"},
      {"/log/pelmora/event/" + ok, R"({"eventKey":"a"}{"eventKey":"b"})", "", "body is not JSON"},
      {"/log/pelmora/event/" + ok, R"({"eventkey":"a"})", "", R"(member "eventKey" missing)"},
      {"/log/pelmora/event/" + ok, R"({"eventKey":5})", "", R"(member "eventKey" is not a string)"},
      {"/log/pelmora/event/" + ok, R"({"eventKey":"a","arg1":3})", "", R"(member "arg1" is not a string)"},
      {"/log/pelmora/register/" + ok, R"({"device":null})", "", R"(member "device" is not a string)"},
      {"/log/pelmora/login/" + ok, R"({"times":"1","version":"1.0"})", "", R"(member "times" is not an integer)"},
      {"/log/pelmora/login/" + ok, R"({"times":1})", "", R"(member "version" missing)"},
      {"/log/pelmora/playTime/" + ok, R"({"playTime":12.5})", "", R"(member "playTime" is not an integer)"},
      {"/log/pelmora/playTime/" + ok, R"({"playTime":-4})", "", R"(member "playTime" is negative)"},
      {"/log/pelmora/playTime/" + ok, R"({"playTime":true})", "", R"(member "playTime" is not an integer)"},
      {"/log/pelmora/ads/" + ok, R"({"adsId":"P","wakeUp":"1","wakeUpSucess":0,"finish":0})", "",
       R"(member "wakeUp" is not an integer)"},
      {"/log/pelmora/ads/" + ok, R"({"adsId":"P","wakeUp":1,"finish":0})", "", R"(member "wakeUpSucess" missing)"},
  };
  for (const auto& c : cases) {
    // Cut to 60 characters so that the oversized body does not flood a failure message.
    SCOPED_TRACE(c.path.substr(0, 60) + " " + c.body.substr(0, 60));
    httplib::Headers headers;
    if (!c.recordId.empty()) headers.emplace("X-Record-Id", c.recordId);
    auto res = client->Post(c.path.c_str(), headers, c.body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    // The whole answer is compared, so extra text around the reason fails as well as a wrong
    // reason.
    EXPECT_EQ(res->body, c.reason + "\n");
  }
  auto store = OpenRecordStore(db);
  // The refused project names are counted too, in case a refused request was stored under the name
  // it gave.
  EXPECT_EQ(store->Count("pelmora"), 0);
  EXPECT_EQ(store->Count("otherproject"), 0);
  EXPECT_EQ(store->Count("Pelmora"), 0);

  // Text that looks like SQL is a record like any other, stored as it came.
  const std::vector<std::string> sqlish = {
      R"(x'); DROP TABLE records; --)",
      R"(a" OR "1"="1)",
      R"(\'; DELETE FROM records WHERE ''=')",
  };
  for (const auto& text : sqlish) {
    // Building the body through the JSON library escapes the quotes and backslashes, so the
    // request is valid JSON and the odd text reaches the store.
    nlohmann::json body = {{"eventKey", text}, {"arg1", text}};
    auto res = Send(*client, {"event", ok, body.dump(), ""});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201) << res->body;
  }
  const auto stored = AllRecords(*store);
  // Exactly these three: none of the refused requests left a row, and none of these texts removed
  // an earlier one.
  ASSERT_EQ(stored.size(), sqlish.size());
  for (size_t i = 0; i < sqlish.size(); ++i) {
    EXPECT_EQ(nlohmann::json::parse(stored[i].body)["eventKey"], sqlish[i]);
  }
}

TEST_P(IngestTest, ARepeatedRecordIdIsStoredOnce) {
  PEL_STORE_OR_SKIP(db, GetParam());
  ServerProcess server(db);
  auto client = server.Client();
  const std::string player = HexId(9, 9);
  const std::string id = HexId(0xfeed, 1);
  std::vector<int> statuses;
  for (int i = 0; i < 3; ++i) {
    // The repeat of a record whose answer was lost; even a changed body is the same record.
    auto res = Send(*client, {"event", player,
                              nlohmann::json{{"eventKey", "start_stage"}, {"arg1", std::to_string(i + 1)}}.dump(), id});
    ASSERT_TRUE(res);
    statuses.push_back(res->status);
  }
  // The first send stores the record and answers 201; the repeats get 200, which tells the client
  // that the record is already held.
  EXPECT_EQ(statuses, (std::vector<int>{201, 200, 200}));
  // Records without an id are each their own.
  for (int i = 0; i < 2; ++i) {
    auto res = Send(*client, {"playTime", player, R"({"playTime":5})", ""});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201);
  }
  auto store = OpenRecordStore(db);
  const auto stored = AllRecords(*store);
  // One record for the three sends with the same id, and two for the sends without an id, although
  // their bodies are equal.
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].recordId, id);
  // The sends carried "1", "2" and "3"; the first body stays and a repeat does not overwrite it.
  EXPECT_EQ(nlohmann::json::parse(stored[0].body)["arg1"], "1");

  // The same record from many connections at once (their inserts may share one commit) is
  // still stored once.
  for (int round = 0; round < 5; ++round) {
    const std::string shared = HexId(0xbeef, static_cast<uint64_t>(round));
    // Sized before the threads start, so each one writes its own element and no lock is needed.
    // The join below comes before any element is read.
    std::vector<int> answers(8);
    std::vector<std::thread> senders;
    for (size_t t = 0; t < answers.size(); ++t) {
      senders.emplace_back([&, t] {
        // A client for each thread, so the eight sends travel on separate connections and can
        // overlap.
        auto c = server.Client();
        auto r = Send(*c, {"playTime", player, R"({"playTime":7})", shared});
        // -1 marks a send that got no answer; it matches neither 201 nor 200, so the counts below
        // come out wrong and the round fails.
        answers[t] = r ? r->status : -1;
      });
    }
    for (auto& t : senders) t.join();
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 201), 1) << "round " << round;
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 200), 7) << "round " << round;
  }

  // A restarted server on the same database still knows the id.
  client.reset();
  // The first server is stopped before the second one starts, so the id can only be known from the
  // database.
  server.Stop();
  ServerProcess again(db);
  auto res = Send(*again.Client(), {"event", player, R"({"eventKey":"start_stage"})", id});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // Three records from the first part and one from each of the five rounds; the repeat after the
  // restart adds none.
  EXPECT_EQ(store->Count("pelmora"), 3 + 5);
}

TEST_P(IngestTest, IngestionIsLimitedPerClientAddress) {
  PEL_STORE_OR_SKIP(db, GetParam());
  // The burst lets three requests through at once, and the rate is low enough that no further one
  // should be earned while the remaining three are sent.
  ServerProcess server(db, {"--rate", "0.5", "--burst", "3"});
  auto client = server.Client();
  std::vector<int> statuses;
  for (int i = 0; i < 6; ++i) {
    // Each request has its own record id, so none of them can be answered as a repeat and only the
    // limit decides the outcome.
    auto res = Send(*client, {"playTime", HexId(3, 3), R"({"playTime":1})", HexId(3, static_cast<uint64_t>(i))});
    ASSERT_TRUE(res);
    statuses.push_back(res->status);
    if (res->status == 429) {
      EXPECT_EQ(res->get_header_value("Retry-After"), "1");
    }
  }
  EXPECT_EQ(statuses, (std::vector<int>{201, 201, 201, 429, 429, 429}));
  // Confirms that the requests answered with 429 were not stored.
  EXPECT_EQ(OpenRecordStore(db)->Count("pelmora"), 3);
}

TEST_P(IngestTest, TheSchemaIsCreatedOnceAndANewerOneIsRefused) {
  PEL_STORE_OR_SKIP(db, GetParam());
  {
    auto first = OpenRecordStore(db);
    // The sixth value is the body and no date is given after it; 1000 is the receipt time in
    // milliseconds.
    NewRecord r{"pelmora", "register", HexId(1, 1), HexId(2, 2), 1000, R"({"device":"x"})"};
    EXPECT_EQ(first->Insert(r), InsertOutcome::Stored);
    auto second = OpenRecordStore(db);  // finds the schema in place and keeps the record
    EXPECT_EQ(second->Count("pelmora"), 1);
    // Inserted through the second store while the first is still open, so the repeat is recognised
    // from the shared database and not from what one store object remembers.
    EXPECT_EQ(second->Insert(r), InsertOutcome::Duplicate);
  }
  // A database written by a newer server is not touched by this one.
  ExecuteSql(db, "INSERT INTO schema_version (version) VALUES (99)");
  // Both stores above were closed at the end of their scope, so this is a fresh opening that has
  // to read the planted version.
  EXPECT_THROW(OpenRecordStore(db), StoreError);
  // The braces matter: with parentheses the statement would declare a new variable called db
  // instead of starting a server on this database.
  EXPECT_THROW(ServerProcess{db}, std::runtime_error);
}

TEST_P(IngestTest, ARecordIsDatedByItsMakingTimeWhenThatIsPlausible) {
  PEL_STORE_OR_SKIP(db, GetParam());
  ServerProcess server(db, {"--record-max-age", "30"});
  auto client = server.Client();
  // The making times below are worked out from this one moment, which also serves as the lower
  // bound for every receipt time.
  const int64_t now = NowMillis();
  const int64_t threeDaysAgo = now - 3 * kMillisPerDay;
  struct Case {
    const char* what;
    std::string header;  // X-Record-Time; empty: none sent
    bool datedByHeader;  // else by receipt
  };
  // With a maximum age of 30 days, a record three days old keeps its own date and one 31 days old
  // does not. Times in the future, negative times and text that is not a number fall back to
  // receipt as well.
  const std::vector<Case> cases = {
      {"made offline three days ago", std::to_string(threeDaysAgo), true},
      {"made a moment ago", std::to_string(now - 1500), true},
      {"no making time", "", false},
      {"a clock an hour ahead", std::to_string(now + 3'600'000), false},
      {"older than an outbox keeps", std::to_string(now - 31 * kMillisPerDay), false},
      {"not a number", "yesterday", false},
      {"negative", "-5", false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // The case's index becomes the second half of the record id and is read back from there when
    // the stored records are checked.
    httplib::Headers headers = {{"X-Record-Id", HexId(0xda7e, i)}};
    if (!cases[i].header.empty()) headers.emplace("X-Record-Time", cases[i].header);
    auto res = client->Post(("/log/pelmora/playTime/" + HexId(0xda7e, 0)).c_str(), headers, R"({"playTime":9})",
                            "application/json");
    ASSERT_TRUE(res);
    // A making time that is not believed does not cause a refusal; the record is accepted and only
    // its date changes.
    EXPECT_EQ(res->status, 201);
  }
  const int64_t after = NowMillis();
  auto store = OpenRecordStore(db);
  const auto stored = AllRecords(*store);
  ASSERT_EQ(stored.size(), cases.size());
  for (const auto& r : stored) {
    // The last 16 hex digits give the index back, so each record finds its case whatever order the
    // store returns them in.
    const size_t i = std::stoul(r.recordId.substr(16), nullptr, 16);
    SCOPED_TRACE(cases[i].what);
    EXPECT_GE(r.receivedAt, now);
    EXPECT_LE(r.receivedAt, after);
    if (cases[i].datedByHeader) {
      EXPECT_EQ(r.datedAt, std::stoll(cases[i].header));
    } else {
      EXPECT_EQ(r.datedAt, r.receivedAt);
    }
  }
  // The offline record counts on its own day in the report.
  httplib::Headers auth = {{"Authorization", "Bearer test-report-token"}};
  const std::string then = DayToDate(DayOfMillis(threeDaysAgo));
  auto res = client->Get(("/api/report?from=" + then + "&to=" + then).c_str(), auth);
  ASSERT_TRUE(res);
  const auto report = nlohmann::json::parse(res->body);
  // Only the record made three days ago falls on this day. The others are dated by receipt or a
  // moment before it, the one claiming 31 days included.
  EXPECT_EQ(report["records"], 1);
  EXPECT_EQ(report["days"][0]["playSeconds"], 9);
}

TEST_P(IngestTest, RecordIdsHoldAcrossDaysAndOldDaysAreDropped) {
  PEL_STORE_OR_SKIP(db, GetParam());
  auto store = OpenRecordStore(db);
  const int64_t day = *DateToDay("2026-05-10");
  // The first millisecond of the following day, so midnight - 1 still belongs to the day itself.
  const int64_t midnight = (day + 1) * kMillisPerDay;
  auto record = [&](uint64_t id, int64_t dated) {
    // The receipt time is the present while the last value sets the date, so the days checked
    // below can come only from the date.
    return NewRecord{"pelmora", "playTime", HexId(0xb0, 1), HexId(0xb0, id), NowMillis(), R"({"playTime":1})", dated};
  };
  // Either side of midnight, and the same record again on the other side: stored once.
  EXPECT_EQ(store->Insert(record(1, midnight - 1)), InsertOutcome::Stored);
  EXPECT_EQ(store->Insert(record(2, midnight)), InsertOutcome::Stored);
  // Five milliseconds past midnight belongs to the next day, so a check for repeats within a
  // single day would miss this one. The insert after it tries the same in the other direction.
  EXPECT_EQ(store->Insert(record(1, midnight + 5)), InsertOutcome::Duplicate);
  EXPECT_EQ(store->Insert(record(2, midnight - 5)), InsertOutcome::Duplicate);
  EXPECT_EQ(store->Insert(record(3, midnight + kMillisPerDay)), InsertOutcome::Stored);
  std::vector<int64_t> days;
  for (const auto& r : AllRecords(*store)) days.push_back(DayOfMillis(r.datedAt));
  // The refused repeats must not have moved a record either: id 1 stays on the first day and id 2
  // on the second.
  EXPECT_EQ(days, (std::vector<int64_t>{day, day + 1, day + 2}));

  if (GetParam() == "postgresql") {
    // One table a day.
    PGconn* conn = PQconnectdb(db.c_str());
    // Lists the child tables of records from the system catalogue. Sorting by name puts them in
    // date order, because each name ends in year, month and day.
    PGresult* r = PQexec(conn,
                         "SELECT c.relname FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid"
                         " JOIN pg_class p ON p.oid = i.inhparent WHERE p.relname = 'records' ORDER BY 1");
    std::vector<std::string> tables;
    for (int i = 0; i < PQntuples(r); ++i) tables.emplace_back(PQgetvalue(r, i, 0));
    PQclear(r);
    PQfinish(conn);
    EXPECT_EQ(tables, (std::vector<std::string>{"records_20260510", "records_20260511", "records_20260512"}));
  }

  // Retention takes the days before the cut, and only them.
  store->DropBefore(day + 1);
  // The list still holds the days read before the drop and has to be emptied before it is filled
  // again.
  days.clear();
  for (const auto& r : AllRecords(*store)) days.push_back(DayOfMillis(r.datedAt));
  EXPECT_EQ(days, (std::vector<int64_t>{day + 1, day + 2}));
  // Record 2 lies on a day that was kept, so its id must still be known after the drop.
  EXPECT_EQ(store->Insert(record(2, midnight)), InsertOutcome::Duplicate);
  EXPECT_EQ(store->Insert(record(4, midnight - 1)), InsertOutcome::Stored);  // a day dropped is made again
  // Records 2 and 3 survived the drop and record 4 was added after it; record 1 went with its day.
  EXPECT_EQ(store->Count("pelmora"), 3);

  // A server told to keep 30 days removes what is older when it starts.
  ServerProcess server(db, {"--retention", "30"});
  // The removal happens in the server's process, so the test looks again every 20 ms, for about
  // four seconds at most, and goes on as soon as the store is empty.
  for (int i = 0; i < 200 && store->Count("pelmora") > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(store->Count("pelmora"), 0);
}

// The engine's name becomes the suffix of each test's name in place of a number. GoogleTest allows
// only letters, digits and underscores there, so a new value has to keep to them.
INSTANTIATE_TEST_SUITE_P(Engines, IngestTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& engine) { return engine.param; });

}  // namespace
}  // namespace pel::logserver::test
