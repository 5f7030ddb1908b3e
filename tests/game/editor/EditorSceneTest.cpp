// The editor scene through the frame loop with a scripted pointer: a level is built (a shelf,
// spikes, a finish zone on the shelf), test-played to a win that becomes its solution, saved,
// read back as the same level, opened by --level user:NAME and won again by its recorded play;
// the worlds' progress and funnel never hear of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>
#include "engine/core/Debug.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"
#include "game/editor/EditorSession.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/LevelFile.h"
#include "game/editor/LevelProver.h"
#include "game/editor/UserLevels.h"
#include "game/flow/Globals.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/Manager.h"
#include "game/hints/HintManager.h"
#include "game/shapes/Line.h"
#include "kits/ads/AdNetwork.h"
#include "monetization/AdsManager.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class EditorScene : public EngineTest {
 protected:
  void Started() override { LaunchRequest::Set(launch_); }

  Vec2 Screen(Vec2 world) {
    Camera* camera = Camera::main();
    EXPECT_NE(camera, nullptr);
    return camera ? camera->WorldToScreenPoint(world) : world;
  }
  // A finger down on the first point, one sample a frame, up on the last.
  void Stroke(const std::vector<Vec2>& world) {
    Input::Press(Screen(world.front()));
    Frames(1);
    for (std::size_t i = 1; i < world.size(); ++i) {
      Input::Move(Screen(world[i]));
      Frames(1);
    }
    Input::Release(Screen(world.back()));
    Frames(1);
  }
  void Tap(Vec2 world) { Stroke({world}); }
  void Press(const std::string& path) {
    ASSERT_TRUE(EventSystem::current() && EventSystem::current()->PressPath(path)) << path;
    Frames(2);
  }
  void OpenEditor() {
    ASSERT_TRUE(rt().LoadSceneNow(40));
    Frames(2);
    ASSERT_NE(LevelEditor::Instance(), nullptr);
    // The view opens on the play area, above the palette.
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_FLOAT_EQ(Camera::main()->orthographicSize, EditorSession::kHomeHalfHeight);
    EXPECT_FLOAT_EQ(Camera::main()->transform().position().y, EditorSession::kHomeCentre.y);
  }
  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  // Plays a recorded solution as the author's finger did.
  void Replay(const std::vector<SolutionStep>& steps) {
    for (const SolutionStep& s : steps) {
      if (s.kind == SolutionStep::Kind::Wait) {
        Frames(static_cast<int>(std::ceil(s.seconds * 60)));
      } else if (s.kind == SolutionStep::Kind::Tap) {
        Tap({s.at.x, s.at.y});
      } else {
        std::vector<Vec2> pts;
        for (const LevelPoint& p : s.outline) pts.push_back({p.x, p.y});
        Stroke(pts);
      }
    }
  }
  static std::vector<Vec2> Square(Vec2 c, float side) {
    std::vector<Vec2> pts;
    const float h = side / 2;
    const Vec2 corners[] = {{c.x - h, c.y + h}, {c.x + h, c.y + h}, {c.x + h, c.y - h}, {c.x - h, c.y - h}};
    for (int k = 0; k < 4; ++k) {
      const Vec2 a = corners[k], b = corners[(k + 1) % 4];
      for (int i = 0; i < 10; ++i) {
        const float t = static_cast<float>(i) / 10;
        pts.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
      }
    }
    pts.push_back(corners[0]);
    return pts;
  }

  LaunchRequest launch_;
};

TEST_F(EditorScene, ALevelBuiltWithThePointerIsTestPlayedToAWinSavedAndWonAgainFromTheCommandLine) {
  OpenEditor();
  EditorDocument& doc = EditorSession::Current().document;
  const std::size_t starterParts = doc.level().parts.size();
  ASSERT_EQ(doc.level().parts.back().kind, PartKind::FinishZone) << "a new level starts with a zone on the ground";

  // The starter zone goes: a tap selects it, the delete button removes it.
  Tap({0, -5.35f});
  EXPECT_EQ(LevelEditor::Instance()->selected(), static_cast<int>(starterParts) - 1);
  Press("Canvas/Delete");
  ASSERT_EQ(doc.level().parts.size(), starterParts - 1);

  // A shelf, dragged into place and snapped to the grid.
  Press("Canvas/PartShelf");
  Stroke({{0.4f, -2.6f}, {0.9f, -2.3f}, {1.33f, -2.08f}});
  ASSERT_EQ(doc.level().parts.size(), starterParts);
  const LevelPart shelf = doc.level().parts.back();
  EXPECT_EQ(shelf.kind, PartKind::Shelf);
  EXPECT_FLOAT_EQ(shelf.x, 1.25f);
  EXPECT_FLOAT_EQ(shelf.y, -2.0f);

  // The finish zone on the shelf, placed right where the selected shelf's round handle is,
  // and spikes on the ground.
  Press("Canvas/PartFinishZone");
  Tap({1.25f, -1.0f});
  Press("Canvas/PartSpikes");
  Tap({-2.5f, -5.75f});
  ASSERT_EQ(doc.level().parts.size(), starterParts + 2);
  EXPECT_EQ(doc.level().parts.back().kind, PartKind::Spikes);
  EXPECT_EQ(doc.level().parts[doc.level().parts.size() - 2].kind, PartKind::FinishZone);
  EXPECT_EQ(doc.level().parts[doc.level().parts.size() - 3], shelf) << "the shelf was not turned";
  // Three units less ink for each stroke.
  for (int i = 0; i < 3; ++i) Press("Canvas/InkLess");
  EXPECT_FLOAT_EQ(doc.level().ink, 7.0f);
  const UserLevel built = doc.level();

  // Test-play: the play scene, with the level made from the parts.
  ScopedTraceCapture trace;
  Press("Canvas/TestPlay");
  ASSERT_TRUE(FramesUntil([&] { return rt().activeSceneIndex() == 1 && Manager::Instance(); }, 10));
  Frames(2);
  ASSERT_TRUE(Globals::Instance()->IsUserLevel());
  Stroke(Square({1.25f, 1.5f}, 1.0f));
  {
    // The stroke spent from the level's ink, not the usual ten: 4.1 for its 41 points.
    const auto lines = rt().FindObjectsOfType<Line>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GT(lines[0]->drawingCounter, 0.f);
    EXPECT_LT(lines[0]->drawingCounter, 5.f);
  }
  ASSERT_TRUE(FramesUntil([] { return Manager::Instance() && Manager::Instance()->gamesHasFinished; }, 8 * 60))
      << "the square falls into the zone on the shelf and holds it";
  Frames(2);
  Input::KeyDown("e");
  ASSERT_TRUE(FramesUntil([&] { return rt().activeSceneIndex() == 40 && LevelEditor::Instance(); }, 10));
  Frames(1);

  // The winning play is now the level's solution; the parts are as they were.
  ASSERT_TRUE(EditorSession::Current().solutionRecorded);
  const UserLevel made = EditorSession::Current().document.level();
  EXPECT_EQ(made.parts, built.parts);
  ASSERT_EQ(made.solution.size(), 1u);
  EXPECT_EQ(made.solution[0].kind, SolutionStep::Kind::Draw);
  EXPECT_GE(made.solution[0].outline.size(), 20u);

  Press("Canvas/Save");
  UserLevel back;
  std::string error;
  ASSERT_TRUE(UserLevels::Load(rt().dataDir(), made.name, back, error)) << error;
  EXPECT_EQ(back, made) << "saved and read back, the same level";
  EXPECT_TRUE(rt().FindByPath("Canvas/MyLevels/PlayMyLevel1")->activeSelf()) << "the saved level's row";
  EXPECT_FALSE(rt().FindByPath("Canvas/MyLevels/PlayMyLevel2")->activeSelf()) << "no buttons on an empty row";
  EXPECT_FALSE(rt().FindByPath("Canvas/MyLevels/EditMyLevel6")->activeSelf());

  // Prove: the probes run in the background while the editor goes on drawing frames. A shelf
  // with its zone is open to a shortcut, and the result names it.
  LevelEditor::Instance()->proverProgram = PEL_GAME_BINARY;
  Press("Canvas/Prove");
  const LevelProver* prover = LevelEditor::Instance()->prover();
  ASSERT_NE(prover, nullptr);
  // The probes are whole runs of the game: under a sanitizer on a busy two-core machine they
  // take minutes, so the wait is bounded by the clock, generously, not by a frame count.
  int framesWhileProving = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (prover->running() && std::chrono::steady_clock::now() < giveUp) {
    Frames(1);
    ++framesWhileProving;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(prover->finished());
  EXPECT_GT(framesWhileProving, 10) << "the editor stayed responsive";
  EXPECT_FALSE(prover->proven());
  EXPECT_FALSE(EditorSession::Current().IsProven());
  const std::string shortcut = prover->failedProbe();
  ASSERT_FALSE(shortcut.empty());
  for (const auto& r : prover->results()) {
    if (r.name == "solution") {
      EXPECT_TRUE(r.won) << "the recorded play wins in a run of its own";
    }
    if (r.name == shortcut) {
      EXPECT_TRUE(r.won);
      EXPECT_FALSE(r.mustWin) << "a shortcut won, not a solution that failed";
    }
  }
  EXPECT_EQ(Localization::Get().GetToken("PROVEPROBE"), shortcut);
  EXPECT_EQ(rt().FindByPath("Canvas/Status")->GetComponent<LocalizedText>()->phrase, "EditorShortcutWins");

  // The shortcut, played again in the play scene by itself, wins there too; back in the editor
  // the recorded solution is still the author's.
  Press("Canvas/ReplayProbe");
  ASSERT_TRUE(FramesUntil([&] { return rt().activeSceneIndex() == 1 && Manager::Instance(); }, 10));
  ASSERT_TRUE(FramesUntil([] { return Manager::Instance() && Manager::Instance()->gamesHasFinished; }, 20 * 60))
      << "the probe '" << shortcut << "' wins in the replay";
  Input::KeyDown("e");
  ASSERT_TRUE(FramesUntil([&] { return rt().activeSceneIndex() == 40 && LevelEditor::Instance(); }, 10));
  EXPECT_EQ(EditorSession::Current().document.level(), made) << "a replayed shortcut is no solution";

  std::vector<std::string> events;
  for (auto& r : trace.OfKind("event")) events.push_back(r.Text("name"));
  EXPECT_NE(std::find(events.begin(), events.end(), "user_level_start"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "user_level_end"), events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), "start_stage"), events.end()) << "not in the worlds' funnel";
  EXPECT_EQ(std::find(events.begin(), events.end(), "end_stage"), events.end());

  // A second run of the game: --level user:NAME opens it, and its solution wins it.
  launch_.userLevel = made.name;
  const std::vector<SolutionStep> solution = made.solution;
  Restart();
  ScopedTraceCapture second;
  ASSERT_TRUE(rt().LoadSceneNow(0));
  ASSERT_TRUE(FramesUntil([&] { return rt().activeSceneIndex() == 1 && Manager::Instance(); }, 10));
  Frames(2);
  ASSERT_TRUE(Globals::Instance()->IsUserLevel());
  EXPECT_EQ(Globals::Instance()->userLevelName, made.name);
  Replay(solution);
  ASSERT_TRUE(FramesUntil([] { return Manager::Instance() && Manager::Instance()->gamesHasFinished; }, 8 * 60));
  EXPECT_FALSE(Prefs::HasKey("game01") && Prefs::GetInt("game01", 0) != 0) << "the worlds' progress is untouched";
  bool startTraced = false;
  for (auto& r : second.OfKind("event")) {
    EXPECT_NE(r.Text("name"), "start_stage");
    EXPECT_NE(r.Text("name"), "end_stage");
    if (r.Text("name") == "user_level_start") startTraced = r.Text("level") == made.name;
  }
  EXPECT_TRUE(startTraced);
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// The handles and the keys, through the pointer: the round handle turns the selected part, the
// square one sizes it, Z and Y take the edits back and put them again, and the level pages'
// button of the menu is the way in.
TEST_F(EditorScene, TheMenusLevelPageOpensTheEditorWhereHandlesTurnAndSizeAPartAndKeysUndoAndRedo) {
  setenv("PELMORA_NO_BROWSER", "1", 1);
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Frames(1);
  ASSERT_TRUE(FramesUntil(
      [&] {
        return rt().FindByPath("Canvas/PrivacyPanel") && rt().FindByPath("Canvas/PrivacyPanel")->activeInHierarchy();
      },
      600));
  Press("Canvas/PrivacyPanel/Card/Continue");
  Press("Canvas/Menu/LevelsButton");
  Frames(20);
  Press("Canvas/LevelPage1/Card/MakeLevel");
  ASSERT_TRUE(FramesUntil([&] { return rt().activeSceneIndex() == 40 && LevelEditor::Instance(); }, 10));
  Frames(1);

  EditorDocument& doc = EditorSession::Current().document;
  Press("Canvas/PartShelf");
  Tap({0, 0});
  const int shelf = LevelEditor::Instance()->selected();
  ASSERT_GE(shelf, 0);
  const UserLevel placed = doc.level();
  const LevelPart before = placed.parts[static_cast<std::size_t>(shelf)];
  const float r = 9.5f * 0.035f;  // the handle's radius at the opening zoom

  // The round handle sits above the centre; dragging it round to the upper left turns the
  // shelf by 45 degrees (a ramp), in one step.
  const Vec2 handle{before.x, before.y + before.height / 2 + r * 3};
  Stroke({handle, {-0.5f, 1.2f}, {-1.0f, 1.0f}});
  EXPECT_FLOAT_EQ(doc.level().parts[static_cast<std::size_t>(shelf)].angle, 45.f);
  const UserLevel turned = doc.level();

  // The square handle is the turned shelf's top-right corner: dragged outwards along the
  // shelf's own axis it doubles the length.
  const float a = 45 * 3.14159265f / 180;
  auto along = [&](float lx, float ly) {
    return Vec2{before.x + lx * std::cos(a) - ly * std::sin(a), before.y + lx * std::sin(a) + ly * std::cos(a)};
  };
  Stroke({along(before.width / 2, before.height / 2), along(before.width * 0.75f, before.height / 2),
          along(before.width, before.height / 2)});
  EXPECT_FLOAT_EQ(doc.level().parts[static_cast<std::size_t>(shelf)].width, before.width * 2);
  EXPECT_FLOAT_EQ(doc.level().parts[static_cast<std::size_t>(shelf)].height, before.height);
  EXPECT_FLOAT_EQ(doc.level().parts[static_cast<std::size_t>(shelf)].angle, 45.f);
  const UserLevel sized = doc.level();

  const std::vector<const UserLevel*> back = {&turned, &placed};
  for (const UserLevel* state : back) {
    Input::KeyDown("z");
    Frames(1);
    EXPECT_EQ(doc.level(), *state);
  }
  for (const UserLevel* state : {&turned, &sized}) {
    Input::KeyDown("y");
    Frames(1);
    EXPECT_EQ(doc.level(), *state);
  }
  // The wheel zooms in about the pointer: the point under it stays where it is on the screen.
  {
    const Vec2 under{-2, 3};
    const Vec2 at = Screen(under);
    Input::Move(at);
    Input::Scroll(2);
    Frames(1);
    EXPECT_LT(EditorSession::Current().viewHalfHeight, 9.5f * 0.75f);
    const Vec2 now = Camera::main()->ScreenToWorldPoint(at);
    EXPECT_NEAR(now.x, under.x, 1e-3f);
    EXPECT_NEAR(now.y, under.y, 1e-3f);
    Input::Scroll(-2);
    Frames(1);
    EXPECT_NEAR(EditorSession::Current().viewHalfHeight, 9.5f, 1e-3f);
  }
  // The name and the tip are typed with the keyboard; while typing, keys are text, not
  // shortcuts (z and e here undo nothing and turn nothing); Return keeps, each an undoable edit.
  auto typeKeys = [&](const std::vector<const char*>& keys) {
    for (const char* k : keys) {
      Input::KeyDown(k);
      Frames(1);
    }
  };
  // A key of a letter, as a window gives it while its text input is on: the key and its text.
  auto typeText = [&](const std::string& text) {
    for (char c : text) {
      const char key[2] = {static_cast<char>(std::tolower(static_cast<unsigned char>(c))), 0};
      Input::KeyDown(c == ' ' ? "space" : key);
      Input::TypeText(std::string(1, c));
      Frames(1);
    }
  };
  EXPECT_FALSE(Input::textInputWanted());
  Press("Canvas/EditName");
  ASSERT_TRUE(LevelEditor::Instance()->typing());
  EXPECT_TRUE(Input::textInputWanted()) << "the field has the focus: the platform's text input is on";
  typeKeys(std::vector<const char*>(doc.level().name.size(), "backspace"));
  typeText("Zero G2");
  typeKeys({"return"});
  EXPECT_FALSE(LevelEditor::Instance()->typing());
  EXPECT_FALSE(Input::textInputWanted()) << "typing ended: the text input is off";
  EXPECT_EQ(doc.level().name, "Zero G2");
  EXPECT_EQ(doc.level().parts, sized.parts) << "z and e were letters";
  Press("Canvas/EditTip");
  typeText("Tilt it");
  typeKeys({"return"});
  EXPECT_EQ(doc.level().tip, "Tilt it");
  Input::KeyDown("z");
  Frames(1);
  EXPECT_EQ(doc.level().tip, "");
  EXPECT_EQ(doc.level().name, "Zero G2");
  // An empty name is refused and typing goes on; Escape leaves the name as it was.
  Press("Canvas/EditName");
  typeKeys(std::vector<const char*>(7, "backspace"));
  typeKeys({"return"});
  EXPECT_TRUE(LevelEditor::Instance()->typing());
  EXPECT_EQ(rt().FindByPath("Canvas/Status")->GetComponent<LocalizedText>()->phrase, "EditorBadName");
  typeKeys({"escape"});
  EXPECT_FALSE(LevelEditor::Instance()->typing());
  EXPECT_EQ(doc.level().name, "Zero G2");
  Input::KeyDown("z");
  Frames(1);
  ASSERT_EQ(doc.level(), sized) << "back to before the typing";

  // A ball set moving: the green handle below it, dragged one unit right and half a unit up,
  // gives it a start speed of (4, 2) units a second.
  Press("Canvas/PartBall");
  Tap({-2.5f, 2});
  const int ball = LevelEditor::Instance()->selected();
  ASSERT_EQ(doc.level().parts[static_cast<std::size_t>(ball)].kind, PartKind::Ball);
  const Vec2 anchor{-2.5f, 2 - 0.45f - r * 3};
  Stroke({anchor, {anchor.x + 0.5f, anchor.y + 0.25f}, {anchor.x + 1, anchor.y + 0.5f}});
  EXPECT_FLOAT_EQ(doc.level().parts[static_cast<std::size_t>(ball)].vx, 4);
  EXPECT_FLOAT_EQ(doc.level().parts[static_cast<std::size_t>(ball)].vy, 2);
  EXPECT_FLOAT_EQ(doc.level().parts[static_cast<std::size_t>(ball)].x, -2.5f) << "the ball stayed where it was";

  // A drag on empty sky pans the view; the level stays as it is.
  const Vec2 centre = EditorSession::Current().viewCentre;
  const UserLevel beforePan = doc.level();
  Stroke({{-3, 4}, {-2, 4}, {-1, 4}});
  EXPECT_EQ(doc.level(), beforePan);
  EXPECT_LT(EditorSession::Current().viewCentre.x, centre.x - 1.5f);
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// Hint 2 on a level the player made, opened by --level user:NAME: the rewarded video, then the
// level's own recorded stroke presented under the level's own key, traced, falls into the zone
// and wins; the worlds' hint clicks and stages are not traced.
// My levels is the page after the worlds' pages: empty it says how to make a level; a level
// saved in the editor shows on it the next time it opens, six rows at a time, and its row plays it.
TEST_F(EditorScene, TheMenusMyLevelsPageAfterTheWorldsListsTheSavedLevelsAndPlaysOne) {
  setenv("PELMORA_NO_BROWSER", "1", 1);
  const auto shown = [&](const std::string& path) {
    GameObject* o = rt().FindByPath(path);
    return o && o->activeInHierarchy();
  };
  const std::string page = "Canvas/MyLevelsPage/Card/";
  const auto label = [&](int row) {
    GameObject* o = rt().FindByPath(page + "Rows/Row" + std::to_string(row) + "/Label");
    return o ? o->GetComponent<Text>()->text : std::string("(none)");
  };
  const auto openMyLevels = [&] {
    Press("Canvas/Menu/LevelsButton");
    Frames(20);
    Press("Canvas/LevelPage1/Card/NextPage");
    Press("Canvas/LevelPage2/Card/NextPage");
    ASSERT_TRUE(shown("Canvas/MyLevelsPage"));
    EXPECT_FALSE(shown("Canvas/LevelPage2")) << "the arrow turns the page, it does not stack them";
  };
  ASSERT_TRUE(rt().LoadSceneNow(0));
  ASSERT_TRUE(FramesUntil([&] { return shown("Canvas/PrivacyPanel"); }, 600));
  Press("Canvas/PrivacyPanel/Card/Continue");
  openMyLevels();
  EXPECT_TRUE(shown(page + "Empty"));
  for (const char* hidden : {"Rows/Row1", "Earlier", "Later"}) EXPECT_FALSE(shown(page + hidden)) << hidden;
  EXPECT_NE(rt().FindByPath(page + "Empty")->GetComponent<Text>()->text.find("Make a level"), std::string::npos)
      << "the empty page names the button that makes one";

  // Made and saved in the editor, reached from this page's own button; home again.
  Press("Canvas/MyLevelsPage/Card/MakeLevel");
  ASSERT_TRUE(FramesUntil([&] { return rt().activeSceneIndex() == 40 && LevelEditor::Instance(); }, 10));
  Frames(1);
  const std::string made = EditorSession::Current().document.level().name;
  Press("Canvas/Save");
  Press("Canvas/Home");
  ASSERT_TRUE(FramesUntil([&] { return rt().activeSceneIndex() == 0 && shown("Canvas/Menu/LevelsButton"); }, 120));
  Frames(10);
  openMyLevels();
  EXPECT_FALSE(shown(page + "Empty"));
  EXPECT_TRUE(shown(page + "Rows/Row1"));
  EXPECT_EQ(label(1), made);
  EXPECT_FALSE(shown(page + "Rows/Row2"));

  // More levels than rows: the page reads the folder again when it opens, Later and Earlier move.
  UserLevel other = EditorSession::Current().document.level();
  std::string error;
  for (int i = 1; i <= 7; ++i) {
    other.name = "Zed " + std::to_string(i);
    ASSERT_TRUE(UserLevels::Save(rt().dataDir(), other, error)) << error;
  }
  Press("Canvas/MyLevelsPage/Card/PrevPage");
  ASSERT_TRUE(shown("Canvas/LevelPage2"));
  Press("Canvas/LevelPage2/Card/NextPage");
  EXPECT_EQ(label(1), made);
  EXPECT_EQ(label(6), "Zed 5");
  EXPECT_TRUE(shown(page + "Later"));
  EXPECT_FALSE(shown(page + "Earlier"));
  Press(page + "Later");
  EXPECT_EQ(label(1), "Zed 2");
  EXPECT_EQ(label(6), "Zed 7");
  EXPECT_FALSE(shown(page + "Later"));
  Press(page + "Earlier");
  EXPECT_EQ(label(1), made);

  ScopedTraceCapture trace;
  Press(page + "Rows/Row1");
  ASSERT_TRUE(FramesUntil([&] { return rt().activeSceneIndex() == 1 && Manager::Instance(); }, 10));
  Frames(2);
  ASSERT_TRUE(Globals::Instance()->IsUserLevel());
  EXPECT_EQ(Globals::Instance()->userLevelName, made);
  bool started = false;
  for (auto& r : trace.OfKind("event"))
    if (r.Text("name") == "user_level_start") started = r.Text("level") == made;
  EXPECT_TRUE(started);
}

TEST_F(EditorScene, HintTwoOfAUserLevelOffersItsRecordedStrokeUnderItsOwnNameAndWinsIt) {
  UserLevel level;
  level.name = "Hinted";
  level.parts = {{PartKind::Wall, -5, 0, 1, 30, 0, 3},
                 {PartKind::Wall, 5, 0, 1, 30, 0, 3},
                 {PartKind::Ground, 0, -7.3f, 11, 2.6f, 0, 3},
                 {PartKind::Shelf, 1.25f, -2, 3, 0.5f, 0, 3},
                 {PartKind::FinishZone, 1.25f, -1, 2.6f, 1.3f, 0, 2}};
  SolutionStep draw;
  for (const Vec2& p : Square({1.25f, 1.5f}, 1.0f)) draw.outline.push_back({p.x, p.y});
  level.solution = {draw};
  std::string error;
  ASSERT_TRUE(UserLevels::Save(rt().dataDir(), level, error)) << error;

  launch_.userLevel = "Hinted";
  Restart();
  ScopedTraceCapture trace;
  ASSERT_TRUE(rt().LoadSceneNow(0));
  adnet::AdNetworkSettings& ads = adnet::AdNetwork::Settings();
  ads.rewardVideoSeconds = 2;
  ads.rewardVideoCloseAfter = 1;
  ads.loadLatencyMin = ads.loadLatencyMax = 0.2f;
  ads.fillRateRewardVideo = 1;
  ads.loadFailRate = ads.playFailRate = ads.showFailRate = 0;
  AdsManager::Init();  // as the hint tests start it: a player who has accepted the privacy terms
  Frames(90);          // the level opens, and the first rewarded video loads
  ASSERT_NE(Manager::Instance(), nullptr);
  ASSERT_TRUE(Globals::Instance()->IsUserLevel());
  EXPECT_TRUE(HintManager::instance().HasStageHint());

  Press("Canvas/HintButton");
  Press("Canvas/HintPanel/Hint2");
  ASSERT_TRUE(adnet::AdNetwork::IsShowingFullScreen()) << "the rewarded video";
  for (int i = 0; i < 60 * 30 && adnet::AdNetwork::FullScreenSeconds() < 2.1f; ++i) Frames(1);
  ASSERT_TRUE(EventSystem::current()->PressPath(adnet::kCloseButtonPath));
  Frames(60);
  EXPECT_EQ(HintManager::instance().CurLevelIndex(), "user:Hinted") << "kept under the level's own name";

  GameObject* outline = nullptr;
  for (GameObject* o : rt().FindGameObjectsWithTag(HintManager::_hintTag))
    if (o->activeInHierarchy()) outline = o;
  ASSERT_NE(outline, nullptr) << "the recorded stroke is presented to trace";
  std::vector<Vec2> pts;
  for (const Vec3& p : outline->GetComponent<LineRenderer>()->positions()) pts.push_back({p.x, p.y});
  ASSERT_EQ(pts.size(), draw.outline.size());
  Stroke(pts);
  ASSERT_TRUE(FramesUntil([] { return Manager::Instance() && Manager::Instance()->gamesHasFinished; }, 8 * 60))
      << "the traced stroke, solid now, falls into the zone and holds it";
  for (auto& r : trace.OfKind("event")) {
    for (const char* worlds : {"start_stage", "end_stage", "generalhint_click", "hint2_click"})
      EXPECT_NE(r.Text("name"), worlds);
  }
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// Export and Import through the editor's buttons: the level goes out as one file, and comes
// back in through the Imports folder, where a broken file beside it is refused and named.
TEST_F(EditorScene, ExportWritesTheLevelAsOneFileAndImportTakesGoodFilesAndRefusesBrokenOnes) {
  namespace fs = std::filesystem;
  OpenEditor();
  Press("Canvas/PartCrate");
  Tap({-2, 1});
  const UserLevel level = EditorSession::Current().document.level();
  Press("Canvas/Export");
  const fs::path data(rt().dataDir());
  const fs::path exported = data / "Exports" / (level.name + ".json");
  ASSERT_TRUE(fs::exists(exported));
  EXPECT_EQ(rt().FindByPath("Canvas/Status")->GetComponent<LocalizedText>()->phrase, "EditorExported");

  // Into a game that does not have it yet, with a broken file beside it.
  fs::remove(UserLevels::PathOf(data.string(), level.name));
  fs::create_directories(data / "Imports");
  fs::copy_file(exported, data / "Imports" / "from a friend.json");
  std::ofstream(data / "Imports" / "broken.json") << "{\"format\": \"pelmora-level\", ";
  ScopedLogCapture log;
  Press("Canvas/Import");
  EXPECT_EQ(UserLevels::List(data.string()), std::vector<std::string>{level.name});
  UserLevel back;
  std::string error;
  ASSERT_TRUE(UserLevels::Load(data.string(), level.name, back, error)) << error;
  EXPECT_EQ(back, level);
  EXPECT_EQ(rt().FindByPath("Canvas/Status")->GetComponent<LocalizedText>()->phrase, "EditorImportRefused");
  EXPECT_TRUE(log->Contains("broken.json: the file is not JSON"));
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// A gap between two pillars with the zone at its top: only a plank wider than the gap rests in
// it (the level the prover's own test proves).
UserLevel Bridge() {
  UserLevel l;
  l.name = "The bridge";
  l.parts = {{PartKind::Wall, -5, 0, 1, 30, 0, 3},
             {PartKind::Wall, 5, 0, 1, 30, 0, 3},
             {PartKind::Ground, 0, -7.3f, 11, 2.6f, 0, 3},
             {PartKind::Obstacle, -3.2f, -3.5f, 2.6f, 5, 0, 3},
             {PartKind::Obstacle, 3.2f, -3.5f, 2.6f, 5, 0, 3},
             {PartKind::Obstacle, -4.1f, 0, 0.6f, 0.5f, 0, 3},
             {PartKind::Obstacle, 4.1f, 0, 0.6f, 0.5f, 0, 3},
             {PartKind::FinishZone, 0, -0.75f, 1.8f, 0.7f, 0, 2}};
  SolutionStep draw;
  const float w = 5.8f, h = 0.5f, cy = 1.5f;
  const LevelPoint corners[] = {{-w / 2, cy + h / 2}, {w / 2, cy + h / 2}, {w / 2, cy - h / 2}, {-w / 2, cy - h / 2}};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 9; ++i) {
      const LevelPoint a = corners[k], b = corners[(k + 1) % 4];
      const float t = static_cast<float>(i) / 9;
      draw.outline.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  l.solution = {draw};
  return l;
}

class EditorProof : public EditorScene {
 protected:
  // Presses Prove and draws frames until the proof ends.
  void ProveAndWait() {
    LevelEditor::Instance()->proverProgram = PEL_GAME_BINARY;
    Press("Canvas/Prove");
    const LevelProver* prover = LevelEditor::Instance()->prover();
    ASSERT_NE(prover, nullptr);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (prover->running() && std::chrono::steady_clock::now() < giveUp) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(prover->finished());
  }
  std::string Title() { return rt().FindByPath("Canvas/Title")->GetComponent<Text>()->text; }
  std::string MyLevels() { return LevelEditor::Instance()->myLevelsText->text; }
  std::string Status() { return rt().FindByPath("Canvas/Status")->GetComponent<LocalizedText>()->phrase; }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  std::string FileText(const std::string& name) {
    std::ifstream in(UserLevels::PathOf(rt().dataDir(), name));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The proof's mark is kept in the level's file: a level proven and saved opens proven in the
// next run of the game and shows so in My levels; an edit made while the proof runs, any edit
// after it, and undo back to the very level proven all leave it unproven; a file brought in with
// a mark for other content than its own is not believed.
TEST_F(EditorProof, AProvenLevelKeepsItsMarkInItsFileUntilItIsEditedAndAForgedMarkIsNotBelieved) {
  std::string error;
  ASSERT_TRUE(UserLevels::Save(dataDir_, Bridge(), error)) << error;
  OpenEditor();
  Press("Canvas/MyLevels/EditMyLevel1");
  EditorDocument& doc = EditorSession::Current().document;
  ASSERT_EQ(doc.level(), Bridge());
  EXPECT_FALSE(EditorSession::Current().IsProven());
  EXPECT_FALSE(Has(Title(), "✓✓"));

  // An edit while the probes run: the proof is of the level as it was, so nothing is marked.
  LevelEditor::Instance()->proverProgram = PEL_GAME_BINARY;
  Press("Canvas/Prove");
  Press("Canvas/InkLess");
  ASSERT_NE(doc.level().ink, Bridge().ink);
  ProveAndWait();
  EXPECT_TRUE(LevelEditor::Instance()->prover()->proven());
  EXPECT_FALSE(EditorSession::Current().IsProven());
  EXPECT_EQ(Status(), "EditorChangedWhileProving");
  Input::KeyDown("z");
  Frames(1);
  ASSERT_EQ(doc.level(), Bridge());

  ProveAndWait();
  ASSERT_TRUE(LevelEditor::Instance()->prover()->proven());
  EXPECT_TRUE(EditorSession::Current().IsProven());
  EXPECT_EQ(Status(), "EditorProven");
  EXPECT_TRUE(Has(Title(), "✓✓"));
  EXPECT_FALSE(Has(MyLevels(), "✓✓")) << "the saved file is not proven until it is saved again";
  Press("Canvas/Save");
  EXPECT_TRUE(Has(MyLevels(), "1  ✓✓ The bridge\n"));
  EXPECT_TRUE(Has(FileText("The bridge"), "\"proven\""));
  const std::string provenFile = FileText("The bridge");

  // The next run of the game shows it proven on the menu's My levels page and opens it proven.
  Restart();
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Frames(1);
  GameObject* page = rt().FindByPath("Canvas/MyLevelsPage");
  ASSERT_NE(page, nullptr);
  page->SetActive(true);  // the page reads the list as it opens
  Frames(1);
  GameObject* row = rt().FindByPath("Canvas/MyLevelsPage/Card/Rows/Row1");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetComponentInChildren<Text>(true)->text, "The bridge  ✓✓");
  OpenEditor();
  EXPECT_TRUE(Has(MyLevels(), "1  ✓✓ The bridge\n"));
  Press("Canvas/MyLevels/EditMyLevel1");
  EXPECT_TRUE(EditorSession::Current().IsProven());
  EXPECT_TRUE(Has(Title(), "✓✓"));

  // Any edit takes the mark away, and undoing it does not bring it back: the edit history is
  // not the proof.
  EditorDocument& again = EditorSession::Current().document;
  Press("Canvas/InkMore");
  EXPECT_FALSE(EditorSession::Current().IsProven());
  EXPECT_FALSE(Has(Title(), "✓✓"));
  Input::KeyDown("z");
  Frames(1);
  EXPECT_EQ(again.level().ink, Bridge().ink);
  EXPECT_FALSE(EditorSession::Current().IsProven());
  Input::KeyDown("y");
  Frames(1);
  EXPECT_FALSE(EditorSession::Current().IsProven());
  Press("Canvas/Save");
  EXPECT_FALSE(Has(FileText("The bridge"), "\"proven\""));
  EXPECT_FALSE(Has(MyLevels(), "✓✓"));

  // Imported: the proven file with its zone moved by hand, a copy whose mark was made up, and a
  // changed copy whose mark was computed again: a level from outside comes in unproven.
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(dataDir_) / UserLevels::kImports);
  auto forge = [&](const std::string& name, const std::function<void(nlohmann::ordered_json&)>& change) {
    auto j = nlohmann::ordered_json::parse(provenFile);
    j["solution"]["name"] = name;
    j["template"]["name"] = name;
    change(j);
    std::ofstream(fs::path(dataDir_) / UserLevels::kImports / (name + ".json")) << j.dump(1);
  };
  forge("Moved zone", [](auto& j) {
    for (auto& c : j["template"]["children"])
      if (c["name"] == "FinishZone") c["position"][1] = -5.35;
  });
  forge("Made up", [](auto& j) { j["proven"]["sha256"] = std::string(64, 'a'); });
  {
    // Content changed and its hash computed again: a mark that matches, yet no proof was made.
    UserLevel recomputed;
    ASSERT_TRUE(LevelFile::Read(provenFile, recomputed, error)) << error;
    recomputed.name = "Recomputed";
    recomputed.ink += 5;
    recomputed.proof = LevelFile::ContentHash(recomputed);
    ASSERT_TRUE(LevelFile::IsProven(recomputed));
    std::ofstream(fs::path(dataDir_) / UserLevels::kImports / "Recomputed.json") << LevelFile::Write(recomputed);
  }
  Press("Canvas/Import");
  for (const char* name : {"Moved zone", "Made up", "Recomputed"}) {
    SCOPED_TRACE(name);
    UserLevel imported;
    ASSERT_TRUE(UserLevels::Load(dataDir_, name, imported, error)) << error;
    EXPECT_FALSE(LevelFile::IsProven(imported));
    EXPECT_FALSE(Has(FileText(name), "\"proven\"")) << "the mark is not kept either";
  }
  EXPECT_FALSE(Has(MyLevels(), "✓✓"));
  Press("Canvas/MyLevels/EditMyLevel1");  // "Made up", first in the list
  EXPECT_EQ(EditorSession::Current().document.level().name, "Made up");
  EXPECT_FALSE(EditorSession::Current().IsProven());
  EXPECT_FALSE(Has(Title(), "✓✓"));
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// Fingers as a touch screen gives them: every finger a touch, the first one down the pointer too.
class EditorFingers : public EditorScene {
 protected:
  void Down(long long id, Vec2 screen) {
    Input::FingerDown(id, screen);
    if (pointerFinger_ < 0) {
      pointerFinger_ = id;
      Input::Press(screen);
    }
  }
  void Move(long long id, Vec2 screen) {
    Input::FingerMove(id, screen);
    if (id == pointerFinger_) Input::Move(screen);
  }
  void Up(long long id, Vec2 screen) {
    Input::FingerUp(id, screen);
    if (id == pointerFinger_) {
      Input::Release(screen);
      pointerFinger_ = -1;
    }
  }
  Vec2 WorldAt(Vec2 screen) { return Camera::main()->ScreenToWorldPoint(screen); }
  long long pointerFinger_ = -1;
};

// Two fingers zoom the view about the point between them and carry it along, within the zoom
// limits; the part the first finger had begun to place is taken back when the second comes
// down, and nothing is edited until both are lifted; then one finger places parts again.
TEST_F(EditorFingers, TwoFingersPinchAndPanTheViewAndEditNothing) {
  OpenEditor();
  EditorSession& s = EditorSession::Current();
  const UserLevel before = s.document.level();
  Press("Canvas/PartShelf");
  const int picked = LevelEditor::Instance()->pickedKind();
  ASSERT_GE(picked, 0);

  // The first finger places a shelf, as one finger does...
  const Vec2 a = Screen({-1, 1}), b = Screen({1, 1});
  Down(1, a);
  Frames(1);
  ASSERT_EQ(s.document.level().parts.size(), before.parts.size() + 1);
  // ...and the second one, a frame later, makes it a pinch: the shelf goes again, unseen in
  // the history, and the palette's pick stays.
  Down(2, b);
  Frames(1);
  EXPECT_EQ(s.document.level(), before);
  EXPECT_FALSE(s.document.canUndo());
  EXPECT_EQ(LevelEditor::Instance()->pickedKind(), picked);

  // Spread to twice the distance about the same middle: twice the zoom, the middle stays put.
  const Vec2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const Vec2 underMid = WorldAt(mid);
  const float half = s.viewHalfHeight;
  const float dx = (b.x - a.x) / 2;
  for (int k = 1; k <= 4; ++k) {
    const float spread = dx * (1 + static_cast<float>(k) / 4);
    Move(1, {mid.x - spread, mid.y});
    Move(2, {mid.x + spread, mid.y});
    Frames(1);
  }
  EXPECT_NEAR(s.viewHalfHeight, half / 2, 1e-3f);
  EXPECT_NEAR(WorldAt(mid).x, underMid.x, 1e-3f);
  EXPECT_NEAR(WorldAt(mid).y, underMid.y, 1e-3f);

  // Both fingers move together: the view follows them, the world point stays between them.
  const Vec2 moved{mid.x + 60, mid.y - 90};
  Move(1, {moved.x - 2 * dx, moved.y});
  Move(2, {moved.x + 2 * dx, moved.y});
  Frames(1);
  EXPECT_NEAR(s.viewHalfHeight, half / 2, 1e-3f);
  EXPECT_NEAR(WorldAt(moved).x, underMid.x, 1e-3f);
  EXPECT_NEAR(WorldAt(moved).y, underMid.y, 1e-3f);

  // Far apart, and close together: the zoom stops at its limits.
  Move(1, {moved.x - 40 * dx, moved.y});
  Move(2, {moved.x + 40 * dx, moved.y});
  Frames(1);
  EXPECT_FLOAT_EQ(s.viewHalfHeight, LevelEditor::Instance()->minHalfHeight);
  Move(1, {moved.x - 0.5f, moved.y});
  Move(2, {moved.x + 0.5f, moved.y});
  Frames(1);
  EXPECT_FLOAT_EQ(s.viewHalfHeight, LevelEditor::Instance()->maxHalfHeight);

  // One finger lifted, the other dragged about: still no edit, and no pan.
  const Vec2 centre = s.viewCentre;
  Up(2, {moved.x + 0.5f, moved.y});
  Frames(1);
  Move(1, {moved.x - 100, moved.y + 50});
  Frames(1);
  Up(1, {moved.x - 100, moved.y + 50});
  Frames(1);
  EXPECT_EQ(s.document.level(), before);
  EXPECT_EQ(s.viewCentre, centre);
  EXPECT_EQ(LevelEditor::Instance()->selected(), -1);

  // Then one finger is the pointer as before: it places the picked shelf where it lands.
  Down(3, Screen({0.5f, 2}));
  Frames(1);
  Up(3, Screen({0.5f, 2}));
  Frames(1);
  ASSERT_EQ(s.document.level().parts.size(), before.parts.size() + 1);
  EXPECT_EQ(s.document.level().parts.back().kind, PartKind::Shelf);
  EXPECT_FLOAT_EQ(s.document.level().parts.back().x, 0.5f);
  EXPECT_FLOAT_EQ(s.document.level().parts.back().y, 2.f);
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// The name and tip fields take text as a phone's keyboard or an input method gives it: the
// field taking the focus turns the platform's text input on, whole characters (Chinese too)
// land in it, what a name may not hold is left out, and leaving the field (Return, a press on
// the level, the scene going) turns the text input off again.
TEST_F(EditorScene, ANameOrTipTakesTheTextOfAPhonesKeyboardWhileItHasTheFocus) {
  OpenEditor();
  EditorDocument& doc = EditorSession::Current().document;
  auto title = [&] { return rt().FindByPath("Canvas/Title")->GetComponent<Text>()->text; };
  EXPECT_FALSE(Input::textInputWanted());

  Press("Canvas/EditName");
  ASSERT_TRUE(LevelEditor::Instance()->typing());
  EXPECT_TRUE(Input::textInputWanted());
  for (std::size_t i = 0; i < doc.level().name.size(); ++i) {
    Input::KeyDown("backspace");
    Frames(1);
  }
  // An input method hands over a composed word at once; a slash, a control character and a
  // broken byte are no part of a name.
  Input::TypeText("跳跳/\x01板 2\xff");
  Frames(1);
  EXPECT_EQ(title(), "跳跳板 2_");
  Input::KeyDown("backspace");  // a whole character back, not a byte of one
  Frames(1);
  Input::KeyDown("backspace");
  Frames(1);
  EXPECT_EQ(title(), "跳跳板_");
  Input::KeyDown("return");
  Frames(1);
  EXPECT_FALSE(LevelEditor::Instance()->typing());
  EXPECT_FALSE(Input::textInputWanted());
  ASSERT_EQ(doc.level().name, "跳跳板");
  Press("Canvas/Save");
  UserLevel back;
  std::string error;
  ASSERT_TRUE(UserLevels::Load(rt().dataDir(), "跳跳板", back, error)) << error;
  EXPECT_EQ(back, doc.level());

  // The tip, left by a press on the level: the text is kept, the press places nothing.
  Press("Canvas/PartCrate");
  const std::size_t parts = doc.level().parts.size();
  Press("Canvas/EditTip");
  EXPECT_TRUE(Input::textInputWanted());
  Input::TypeText("Drop it, gently.");
  Frames(1);
  Tap({0, 2});
  EXPECT_FALSE(LevelEditor::Instance()->typing());
  EXPECT_FALSE(Input::textInputWanted());
  EXPECT_EQ(doc.level().tip, "Drop it, gently.");
  EXPECT_EQ(doc.level().parts.size(), parts);
  // After typing, text is no longer taken and the picked crate goes where a press lands.
  Input::TypeText("zz");
  Tap({0, 2});
  EXPECT_EQ(doc.level().tip, "Drop it, gently.");
  EXPECT_EQ(doc.level().parts.size(), parts + 1);

  // Typing when the scene goes: the text input goes with it.
  Press("Canvas/EditTip");
  EXPECT_TRUE(Input::textInputWanted());
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Frames(1);
  EXPECT_FALSE(Input::textInputWanted());
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// A new level is named in the game's language, with the first number no kept level has.
TEST_F(EditorScene, ANewLevelIsNamedInTheGamesLanguage) {
  struct Case {
    const char* language;
    const char* first;
    const char* second;
  };
  const Case cases[] = {{"en", "My level 1", "My level 2"}, {"zh-Hans", "我的关卡 1", "我的关卡 2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Restart();
    std::filesystem::remove_all(std::filesystem::path(dataDir_) / UserLevels::kFolder);
    Localization::Get().SetLanguage(c.language);
    EditorSession::Current().started = false;
    OpenEditor();
    EditorDocument& doc = EditorSession::Current().document;
    EXPECT_EQ(doc.level().name, c.first);
    EXPECT_EQ(rt().FindByPath("Canvas/Title")->GetComponent<Text>()->text.rfind(c.first, 0), 0u);
    Press("Canvas/Save");
    Press("Canvas/New");
    EXPECT_EQ(doc.level().name, c.second);
    Press("Canvas/Save");
    EXPECT_EQ(UserLevels::List(dataDir_), (std::vector<std::string>{c.first, c.second}));
  }
}

}  // namespace
}  // namespace pel::test
