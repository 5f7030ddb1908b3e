// The server reads the game's events where the events table (sdk/analytics/AnalyticsEvents.json)
// says the game puts their fields.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "LogServerFixture.h"
#include "servers/logserver/Clock.h"
#include "servers/logserver/EventTable.h"
#include "servers/logserver/RecordStore.h"
#include "servers/logserver/Report.h"

namespace pel::logserver::test {
namespace {

// Compares the server's built-in event table with the JSON table in the project tree, then writes
// records laid out from that JSON and checks the level rows of the report built from them.
// TableText supplies one text to two readers: a plain JSON parse, which Body walks to place each
// value, and EventTable::Parse. The expected record layout therefore does not come from the parser
// being tested. A second case gives Parse broken tables and looks for the reason in each error.
std::string TableText() {
  std::ifstream in(std::string(PEL_PROJECT_DIR) + "/sdk/analytics/AnalyticsEvents.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A record body as the game's client makes it from the table: field i of the event in
// "arg<i+1>", levels given as level numbers and written from the field's base.
std::string Body(const nlohmann::json& table, const std::string& event, const std::map<std::string, int64_t>& values) {
  nlohmann::ordered_json body = {{"eventKey", event}};
  for (const auto& e : table["events"]) {
    if (e["name"] != event) continue;
    int slot = 0;
    for (const auto& f : e["fields"]) {
      ++slot;
      const auto v = values.find(f["key"].get<std::string>());
      // The slot is counted before this test, so a field without a value leaves a gap and later
      // fields keep their numbers. Fields past the table's slot count are left out.
      if (v == values.end() || slot > table["slots"].get<int>()) continue;
      // Level 5 is written as "4" when the field's base is 0 and as "5" when it is 1; a value
      // without a base goes in unchanged.
      const int64_t value = f.contains("levelBase") ? v->second - 1 + f["levelBase"].get<int64_t>() : v->second;
      body["arg" + std::to_string(slot)] = std::to_string(value);
    }
  }
  return body.dump();
}

TEST(EventTable, TheBuiltInTableIsTheGamesAndTheFunnelReadsTheStageEventsWhereItPutsTheirFields) {
  const std::string text = TableText();
  // With exceptions turned off, an absent or broken file gives a value that is not an object, so
  // the assertion below reports it instead of a parse error escaping.
  const nlohmann::json table = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(table.is_object()) << "the events table does not read";
  const EventTable& built = EventTable::Game();
  const EventTable file = EventTable::Parse(text);
  // The sizes are asserted, not just expected, because the loops index the built-in table by the
  // file's counts.
  ASSERT_EQ(built.events.size(), file.events.size()) << "the server was built from another table";
  EXPECT_EQ(built.slots, file.slots);
  for (std::size_t i = 0; i < file.events.size(); ++i) {
    EXPECT_EQ(built.events[i].name, file.events[i].name);
    ASSERT_EQ(built.events[i].fields.size(), file.events[i].fields.size());
    for (std::size_t f = 0; f < file.events[i].fields.size(); ++f)
      EXPECT_EQ(built.events[i].fields[f].key, file.events[i].fields[f].key);
  }

  PEL_STORE_OR_SKIP(db, "sqlite");
  const int64_t day = *DateToDay("2026-03-02");
  {
    auto store = OpenRecordStore(db);
    // Gives each record its own id and a time one millisecond after the last, so none is taken for
    // a repeat.
    uint64_t n = 0;
    auto add = [&](int player, const std::string& event, const std::map<std::string, int64_t>& values) {
      NewRecord r{"pelmora",
                  "event",
                  HexId(0xe7, static_cast<uint64_t>(player)),
                  HexId(0xe7e7, ++n),
                  day * kMillisPerDay + 3'600'000 + static_cast<int64_t>(n),
                  Body(table, event, values)};
      ASSERT_EQ(store->Insert(r), InsertOutcome::Stored) << r.body;
    };
    // Four players begin level 5; two finish it, in 40 and 60 seconds.
    for (int p = 0; p < 4; ++p) add(p, "start_stage", {{"stageid", 5}});
    add(0, "end_stage", {{"stageid", 5}, {"time", 40}});
    add(1, "end_stage", {{"stageid", 5}, {"time", 60}});
    // An ad asked for in level 5: its level counts from the table's base, not the funnel's.
    add(2, "adshow", {{"stageid", 5}});
  }
  auto store = OpenRecordStore(db);
  const Report report = BuildReport(*store, "pelmora", day, day, day);
  ASSERT_EQ(report.levels.size(), 1u);
  EXPECT_EQ(report.levels[0].level, 5);
  EXPECT_EQ(report.levels[0].started, 4);
  EXPECT_EQ(report.levels[0].finished, 2);
  ASSERT_TRUE(report.levels[0].medianSeconds.has_value());
  // With two finishing times the median is their mean: (40 + 60) / 2.
  EXPECT_DOUBLE_EQ(*report.levels[0].medianSeconds, 50.0);
}

TEST(EventTable, ATableThatIsNotOneIsRefusedNamingWhy) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"[]", "not a JSON object"},
      {R"({"events":[]})", "slots"},
      {R"({"slots":3})", "events"},
      {R"({"slots":3,"events":[{"fields":[]}]})", "without a name"},
      {R"({"slots":3,"events":[{"name":"e","fields":[{"key":"k"}]}]})", "\"e\" without a key or unit"},
      {R"({"slots":3,"events":[{"name":"e","fields":[{"key":"k","unit":"level","levelBase":2}]}]})", "e.k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // Only std::invalid_argument is caught below, so a different exception type fails the case
      // as well.
      EventTable::Parse(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace pel::logserver::test
