// A user level as one file: written in the game's level format, read back as the same level,
// and a file from outside refused with a reason when it is broken or hostile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/Template.h"
#include "game/editor/LevelFile.h"
#include "game/editor/UserLevels.h"
#include "game/flow/FinishTrigger.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

namespace fs = std::filesystem;

// The level shared by the tests. It holds one part of each of eleven kinds, with turned parts
// (17.5, 45 and -10 degrees) and a moving ball, so a field lost on the way to the file or back
// shows up as a difference. Several tests edit the written text by its details: the ink 7.5, the
// name, the single FinishZone, the part named Ball and the step order. A change here has to be
// carried over to them.
UserLevel SampleLevel() {
  UserLevel l;
  l.name = "Shelf and spike";
  l.tip = "land it on the shelf";
  l.ink = 7.5f;
  l.parts = {
      {PartKind::Wall, -5, 0, 1, 30, 0, 3},
      {PartKind::Ground, 0, -7.3f, 10, 2.6f, 0, 3},
      {PartKind::Shelf, 1.7f, -2.3f, 3.1f, 0.5f, 17.5f, 3},
      {PartKind::Spikes, -2.2f, -5.725f, 1.8f, 0.55f, 0, 3},
      {PartKind::RedZone, -2, 1, 2, 1.4f, 0, 3},
      {PartKind::FinishZone, 2, -5.35f, 2.6f, 1.3f, 0, 2.5f},
      {PartKind::Obstacle, 0, 0, 1.2f, 0.8f, 45, 3},
      {PartKind::Crate, 0.3f, 2, 0.9f, 0.9f, 0, 3},
      {PartKind::Ball, -1, 3, 0.9f, 0.9f, 0, 3, 2.5f, -1},  // it starts moving
      {PartKind::Domino, 3, -5.25f, 0.26f, 1.5f, 0, 3},
      {PartKind::Lever, -3, -1, 2.4f, 0.3f, -10, 3},
  };
  SolutionStep draw;
  // The only draw step, so the file has one outline and writes this step as "draw": 1. The refusal
  // test relies on that when it asks for outline 7.
  draw.kind = SolutionStep::Kind::Draw;
  draw.outline = {{1.1f, 0.3f}, {2.3f, 0.3f}, {2.3f, -0.6f}, {1.1f, -0.6f}};
  SolutionStep wait;
  wait.kind = SolutionStep::Kind::Wait;
  // 1.25, like the hold time 2.5 and the ink 7.5, is exact in binary, so the number parsed from
  // the file can be compared with EXPECT_EQ.
  wait.seconds = 1.25f;
  SolutionStep tap;
  tap.kind = SolutionStep::Kind::Tap;
  tap.at = {0.1f, -1.75f};
  // The order matters: the tests expect the draw at index 0 and the wait at index 1, and erasing
  // index 1 leaves draw and tap.
  l.solution = {draw, wait, tap};
  return l;
}

class LevelFileTest : public EngineTest {};

// The proof's mark is kept in the file beside the content it proves, and believed only while it
// is that content's: a file from before the mark reads as not proven, one whose mark is for other
// content (a level changed by hand after its proof, or a mark written for another level) reads
// as not proven and is written again without it.
TEST_F(LevelFileTest, AProofsMarkIsBelievedOnlyForTheContentItWasMadeFor) {
  UserLevel level = SampleLevel();
  const std::string hash = LevelFile::ContentHash(level);
  ASSERT_EQ(hash.size(), 64u);
  EXPECT_FALSE(LevelFile::IsProven(level));
  const std::string unproven = LevelFile::Write(level);
  EXPECT_EQ(unproven.find("\"proven\""), std::string::npos) << "a level never proven carries no mark";
  // The mark is simply the content's own hash stored in the level. Setting it must not alter that
  // hash, or the level would stop matching its mark as soon as it was marked.
  level.proof = hash;
  EXPECT_TRUE(LevelFile::IsProven(level));
  EXPECT_EQ(LevelFile::ContentHash(level), hash) << "the mark is no part of the content";
  const std::string proven = LevelFile::Write(level);
  UserLevel back;
  std::string error;
  ASSERT_TRUE(LevelFile::Read(proven, back, error)) << error;
  EXPECT_EQ(back, level);
  EXPECT_TRUE(LevelFile::IsProven(back));
  // The same variable is read into again on purpose: it still carries the proof from the read
  // above, so Read has to clear the mark when the file has none, not just leave the field
  // untouched.
  ASSERT_TRUE(LevelFile::Read(unproven, back, error)) << error;
  EXPECT_FALSE(LevelFile::IsProven(back)) << "a file from before the mark reads as not proven";

  struct Case {
    const char* what;
    std::function<void(nlohmann::ordered_json&)> change;
  };
  // Each change leaves a file that is still a valid level, so Read must accept it and only the
  // mark is lost. The last one keeps the content and swaps the mark for another of the right
  // length, 64 characters; a mark of the wrong form is instead refused outright, as the import
  // test below shows.
  const Case forged[] = {
      {"the ink changed by hand", [](auto& j) { j["ink"] = 20; }},
      {"a part moved by hand", [](auto& j) { j["template"]["children"][2]["position"][0] = 0.5; }},
      {"the solution's step dropped", [](auto& j) { j["solution"]["steps"].erase(1); }},
      {"the name changed", [](auto& j) { j["solution"]["name"] = "Another"; }},
      {"a mark of zeros", [](auto& j) { j["proven"]["sha256"] = std::string(64, '0'); }},
  };
  for (const Case& c : forged) {
    SCOPED_TRACE(c.what);
    // Parsed afresh for each case, so one change never carries over into the next.
    auto j = nlohmann::ordered_json::parse(proven);
    c.change(j);
    UserLevel read;
    ASSERT_TRUE(LevelFile::Read(j.dump(1), read, error)) << error;
    EXPECT_FALSE(LevelFile::IsProven(read));
    EXPECT_TRUE(read.proof.empty()) << "a mark for other content is dropped";
    EXPECT_EQ(LevelFile::Write(read).find("\"proven\""), std::string::npos);
  }
  // Written by code, a level whose mark does not match is written without it.
  level.ink += 1;
  EXPECT_EQ(LevelFile::Write(level).find("\"proven\""), std::string::npos);
}

// Checks the round trip from both ends: the level equals what was written, and writing it again
// gives identical text, so saving an unchanged level does not alter its file. The template is then
// built directly from the level and searched for its zone.
TEST_F(LevelFileTest, AFileReadsBackAsTheSameLevelAndItsTemplateIsALevelWithItsZones) {
  const UserLevel level = SampleLevel();
  const std::string text = LevelFile::Write(level);
  UserLevel back;
  std::string error;
  ASSERT_TRUE(LevelFile::Read(text, back, error)) << error;
  EXPECT_EQ(back, level);
  EXPECT_EQ(LevelFile::Write(back), text) << "written again, byte for byte";

  // The solution entry has the shape of Levels/Solutions.json's.
  const auto file = nlohmann::json::parse(text);
  const auto& sol = file["solution"];
  EXPECT_EQ(sol["name"], level.name);
  EXPECT_EQ(sol["idea"], level.tip);
  // One zone because the sample has one FinishZone, whose seventh value, 2.5, is the hold time
  // found here and again as timeToSucceed in the template.
  ASSERT_EQ(sol["zones"].size(), 1u);
  EXPECT_EQ(sol["zones"][0]["time"], 2.5);
  EXPECT_EQ(sol["steps"][0]["draw"], 1);
  EXPECT_EQ(sol["steps"][1]["wait"], 1.25);

  auto tpl = UserLevels::TemplateOf(level);
  ASSERT_TRUE(tpl && tpl->root());
  EXPECT_EQ(tpl->errorCount(), 0);
  EXPECT_EQ(tpl->root()->tag(), "level");
  const auto zones = tpl->root()->GetComponentsInChildren<FinishTrigger>(true);
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_FLOAT_EQ(zones[0]->timeToSucceed, 2.5f);
  EXPECT_TRUE(zones[0]->fillImage) << "the zone's fill is found inside its own copy";
}

// Each case spoils a good file in one way; every one is refused with a reason naming the fault,
// and the data folder holds just what it held before.
TEST_F(LevelFileTest, ImportRefusesBrokenAndHostileFilesAndLeavesTheDataFolderAsItWas) {
  using nlohmann::ordered_json;
  const std::string good = LevelFile::Write(SampleLevel());
  // Gives each case its own copy of the good file with one change made, so the reason reported can
  // only come from that change.
  auto edit = [&](auto change) {
    ordered_json j = ordered_json::parse(good);
    change(j);
    return j.dump();
  };
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // a piece of the message
  };
  const std::vector<Case> cases = {
      {"not JSON", "{\"format\": \"pelmora-level\", ", "not JSON"},
      {"empty", "", "not JSON"},
      {"a list", "[1, 2, 3]", "not a JSON object"},
      {"another format", edit([](auto& j) { j["format"] = "something-else"; }), "format"},
      {"a later version", edit([](auto& j) { j["version"] = 2; }), "version"},
      {"ink as text", edit([](auto& j) { j["ink"] = "lots"; }), "ink: is not a number"},
      {"ink beyond range", edit([](auto& j) { j["ink"] = 1e300; }), "ink: is outside"},
      {"an overflowing number",
       [&] {
         // Edited as text because the JSON library could not write such a literal out. The ten
         // characters replaced are "ink": with its space, seven, and the three of 7.5; an ink of
         // another length would leave stray digits or eat into what follows. Unlike 1e300 above,
         // which is a valid double and fails the range check, 1e999 does not fit a double at all.
         std::string t = good;
         const auto at = t.find("\"ink\": ");
         return t.replace(at, 10, "\"ink\": 1e999");
       }(),
       "not JSON"},  // the JSON reader itself refuses a number beyond a double
      {"NaN",
       [&] {
         std::string t = good;
         const auto at = t.find("\"ink\": ");
         return t.replace(at, 10, "\"ink\": NaN");
       }(),
       "not JSON"},
      {"a position that is text", edit([](auto& j) { j["template"]["children"][2]["position"] = "here"; }), "position"},
      {"a coordinate far outside", edit([](auto& j) { j["template"]["children"][2]["position"][0] = 1e9; }),
       "position[0]"},
      {"an enormous part", edit([](auto& j) {
         j["template"]["children"][2]["components"][2]["size"] = {1e6, 1};
       }),
       "size[0]"},
      {"a zero-sized part", edit([](auto& j) {
         j["template"]["children"][2]["components"][2]["size"] = {0, 1};
       }),
       "size[0]"},
      {"a start speed beyond range", edit([](auto& j) {
         // The ball is looked up by name, since the speed sits in its Rigidbody2D. Were nothing to
         // match, the text would stay good, the import would succeed and the case would fail, so a
         // renamed part cannot go unnoticed.
         for (auto& c : j["template"]["children"])
           if (c["name"] == "Ball")
             for (auto& comp : c["components"])
               if (comp["type"] == "Rigidbody2D") comp["velocity"] = {1000, 0};
       }),
       "velocity[0]"},
      {"an unknown component type", edit([](auto& j) {
         // In nlohmann's list syntax a list of pairs that each start with a string becomes an
         // object, so this appends {"type": "DebugConsole"} and not a nested array. The steps and
         // marks below are built the same way.
         j["template"]["children"][2]["components"].push_back({{"type", "DebugConsole"}});
       }),
       "unknown component type 'DebugConsole'"},
      {"an unknown part", edit([](auto& j) { j["template"]["children"][2]["name"] = "Globals"; }), "is no level part"},
      {"a template reference", edit([](auto& j) { j["template"]["children"][2]["template"] = "Prefabs/Globals"; }),
       "another template"},
      {"a name with ../", edit([](auto& j) { j["solution"]["name"] = "../../prefs"; }), "not a level name"},
      {"a name with a slash", edit([](auto& j) { j["solution"]["name"] = "a/b"; }), "not a level name"},
      {"a name that turns the text round", edit([](auto& j) { j["solution"]["name"] = "ab\u202Ecd"; }),
       "not a level name"},
      {"a name of a full stop", edit([](auto& j) { j["solution"]["name"] = ".."; }), "not a level name"},
      {"a tip with a control character", edit([](auto& j) { j["solution"]["idea"] = "a\x1b[2Jb"; }), "solution.idea"},
      {"a name that is broken UTF-8",
       [&] {
         std::string t = good;
         const std::string name = "\"name\": \"Shelf and spike\"";
         return t.replace(t.rfind(name), name.size(), "\"name\": \"Shelf \xc0\xaf spike\"");
       }(),
       "not JSON"},  // an overlong '/': the JSON reader refuses it before the name is looked at
      {"a huge count of parts", edit([](auto& j) {
         // A copy, not a reference: push_back may move the array's elements while it grows.
         auto part = j["template"]["children"][2];
         for (int i = 0; i < 700; ++i) j["template"]["children"].push_back(part);
       }),
       "more than 300 parts"},
      {"a huge count of steps", edit([](auto& j) {
         // With the sample's three steps this makes 203, past the limit of 100.
         for (int i = 0; i < 200; ++i) j["solution"]["steps"].push_back({{"wait", 1}});
       }),
       "more than 100 steps"},
      {"a draw of no outline", edit([](auto& j) { j["solution"]["steps"][0]["draw"] = 7; }), "names no outline"},
      {"a step of no kind", edit([](auto& j) {
         j["solution"]["steps"][0] = {{"jump", 1}};
       }),
       "is not one of"},
      {"a hold time below zero", edit([](auto& j) {
         for (auto& c : j["template"]["children"])
           if (c["name"] == "FinishZone")
             for (auto& comp : c["components"])
               if (comp["type"] == "FinishTrigger") comp["timeToSucceed"] = -1;
       }),
       "timeToSucceed"},
      {"an enormous file", std::string(LevelFile::kMaxBytes + 1, ' '), "more than a level may be"},
      {"a proof's mark that is not an object", edit([](auto& j) { j["proven"] = true; }), "proven"},
      {"a proof's mark that is no SHA-256", edit([](auto& j) {
         j["proven"] = {{"sha256", "yes"}};
       }),
       "proven.sha256"},
      {"a proof's mark without its hash", edit([](auto& j) { j["proven"] = nlohmann::json::object(); }),
       "has no \"sha256\""},
  };

  const std::string dataDir = rt().dataDir();
  UserLevel kept = SampleLevel();
  // A name other than the sample's, so that no case can be refused merely because its level is
  // already kept. Having a file in the folder also lets the snapshot show an overwrite or a
  // deletion.
  kept.name = "Kept";
  std::string error;
  ASSERT_TRUE(UserLevels::Save(dataDir, kept, error)) << error;
  // Maps each regular file's path to its bytes, so a file added, removed, renamed or rewritten
  // makes two snapshots differ.
  auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dataDir)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      files[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  };
  const auto before = snapshot();
  const std::string outside = MakeTempDir("pelmora-import-");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = outside + "/level.json";
    // The temporary stream is closed at the end of this statement, so the text is fully on disk
    // before Import opens it. Opening also truncates, which lets every case reuse one path.
    std::ofstream(file, std::ios::binary) << c.text;
    std::string name, why;
    EXPECT_FALSE(UserLevels::Import(dataDir, file, name, why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // rfind with position 0 matches only at the start, so the message has to begin with the file's
    // path.
    EXPECT_EQ(why.rfind(file, 0), 0u) << "the message names the file: " << why;
  }
  {
    SCOPED_TRACE("a folder, not a file");
    std::string name, why;
    EXPECT_FALSE(UserLevels::Import(dataDir, outside, name, why));
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
  }
  {
    SCOPED_TRACE("a good file under a name already kept");
    std::string name, why;
    // Export writes outside the data folder, so the final snapshot also shows that exporting
    // leaves the folder unchanged.
    ASSERT_TRUE(UserLevels::Export(dataDir, "Kept", outside + "/kept.json", why)) << why;
    EXPECT_FALSE(UserLevels::Import(dataDir, outside + "/kept.json", name, why));
    EXPECT_NE(why.find("already in My levels"), std::string::npos) << why;
  }
  EXPECT_EQ(snapshot(), before);
  fs::remove_all(outside);
}

// Follows a level through Save, Export, Import and Load. The second folder serves both as the
// place of the exported file and as the data folder imported into.
TEST_F(LevelFileTest, ExportThenImportOnAnotherDataFolderBringsTheSameLevel) {
  const std::string dataDir = rt().dataDir();
  const std::string other = MakeTempDir("pelmora-other-");
  std::string error, name;
  ASSERT_TRUE(UserLevels::Save(dataDir, SampleLevel(), error)) << error;
  EXPECT_EQ(UserLevels::List(dataDir), std::vector<std::string>{"Shelf and spike"});
  ASSERT_TRUE(UserLevels::Export(dataDir, "Shelf and spike", other + "/out.json", error)) << error;
  ASSERT_TRUE(UserLevels::Import(other, other + "/out.json", name, error)) << error;
  // The name comes from the file's content, not from its file name, out.json, and it is what Load
  // and PathOf are then given.
  EXPECT_EQ(name, "Shelf and spike");
  UserLevel back;
  ASSERT_TRUE(UserLevels::Load(other, name, back, error)) << error;
  EXPECT_EQ(back, SampleLevel());
  // No half-written file may stay beside the level once the import has succeeded.
  EXPECT_FALSE(fs::exists(fs::path(UserLevels::PathOf(other, name)).string() + ".partial"));
  fs::remove_all(other);
}

}  // namespace
}  // namespace pel::test
