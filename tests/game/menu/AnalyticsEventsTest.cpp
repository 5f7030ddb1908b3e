// Every analytics event the game traces, played through the real menu and play scenes, holds to
// the events table (sdk/analytics/AnalyticsEvents.json) that the log server reads its fields by:
// the fields in the table's order, levels counted from the table's base, seconds as seconds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Trace.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/Globals.h"
#include "game/flow/LevelStart.h"
#include "monetization/Vendor.h"
#include "support/EngineTest.h"

namespace {

nlohmann::json EventTable() {
  std::ifstream in(std::string(PEL_TEST_RESOURCE_DIR) + "/../../sdk/analytics/AnalyticsEvents.json");
  return nlohmann::json::parse(in, nullptr, false);
}

// A traced event and the level index the game held as it left.
struct Seen {
  pel::TraceRecord record;
  int levelIndex;
};

class AnalyticsEventsTest : public pel::test::EngineTest {
 protected:
  void SetUp() override {
    setenv("PELMORA_NO_BROWSER", "1", 1);
    EngineTest::SetUp();
    listener_ = pel::Trace::AddListener([this](const pel::TraceRecord& r) {
      if (r.kind == "event") seen_.push_back({r, Globals::Instance() ? Globals::Instance()->levelIndex : -1});
    });
  }
  void TearDown() override {
    pel::Trace::RemoveListener(listener_);
    EngineTest::TearDown();
  }
  void Press(const std::string& path) {
    ASSERT_TRUE(pel::EventSystem::current()->PressPath(path)) << path;
    Frames(2);
  }

  std::vector<Seen> seen_;
  int listener_ = 0;
};

TEST_F(AnalyticsEventsTest, EveryEventAPlayerRaisesCarriesTheFieldsOfTheEventsTableInItsOrder) {
  const nlohmann::json table = EventTable();
  ASSERT_TRUE(table.is_object() && table["events"].is_array()) << "the events table does not read";

  // A player with two levels done plays the third: the banner, both hints, a win after about
  // three seconds, Next, then home.
  pel::Prefs::SetInt("game01", 2);
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Frames(96);
  Press("Canvas/PrivacyPanel/Card/Continue");
  Press("Canvas/Menu/PlayButton");
  ASSERT_EQ(rt().activeSceneIndex(), 1);
  Frames(2);
  Press("Canvas/HintButton");
  Press("Canvas/HintPanel/Hint1");
  Press("Canvas/HintButton");
  Press("Canvas/HintPanel/Hint2");
  Frames(180);
  Press("Canvas/SkipButton");
  Frames(60);  // the card takes presses once it has settled
  Press("Canvas/AfterGameUI/Next");
  Frames(2);
  Press("Canvas/HomeButton");
  // A level the player made (here the shipped first level under a name of the player's), won
  // after about three seconds.
  Frames(2);
  ASSERT_FALSE(Globals::Instance()->levelsList.empty());
  LevelStart::BeginUserLevel(LevelEntry::UserLevel, {"My level", Globals::Instance()->levelsList[0].asset, 10, {}});
  Frames(2);
  ASSERT_EQ(rt().activeSceneIndex(), 1);
  Frames(180);
  Press("Canvas/SkipButton");

  std::set<std::string> names;
  for (const Seen& s : seen_) {
    const std::string name = s.record.Text("name");
    names.insert(name);
    SCOPED_TRACE(name);
    const nlohmann::json* spec = nullptr;
    for (const auto& e : table["events"])
      if (e["name"] == name) spec = &e;
    ASSERT_NE(spec, nullptr) << "an event the table does not state";
    // The record's fields after its name, in the order they leave.
    std::vector<std::pair<std::string, std::string>> fields;
    for (std::size_t i = 1; i < s.record.fields.size(); ++i)
      fields.emplace_back(s.record.fields[i].first, s.record.Text(s.record.fields[i].first));
    const auto& want = (*spec)["fields"];
    ASSERT_EQ(fields.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      const std::string key = want[i]["key"];
      SCOPED_TRACE(key);
      EXPECT_EQ(fields[i].first, key) << "field " << i + 1 << " of the table";
      const std::string unit = want[i]["unit"];
      if (unit == "level") {
        EXPECT_EQ(fields[i].second, std::to_string(s.levelIndex + want[i]["levelBase"].get<int>()))
            << "level index " << s.levelIndex << ", counted from " << want[i]["levelBase"];
      } else if (unit == "seconds") {
        EXPECT_EQ(fields[i].second, "3") << "the level was won about three seconds after it began";
      }
    }
  }
  // Each event the table names was raised, but adplay, which nothing raises.
  for (const auto& e : table["events"]) {
    if (e["name"] == "adplay") continue;
    EXPECT_TRUE(names.count(e["name"].get<std::string>())) << e["name"];
  }
  EXPECT_FALSE(names.count("adplay"));
}

}  // namespace
