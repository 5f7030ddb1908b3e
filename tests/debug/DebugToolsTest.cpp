// The debug button, the debug console and its commands through the frame loop: a release build
// shows none of it; a debug run (as --debug makes it) taps the button open, drags it, and runs
// the hint-authoring and data commands from the console's options tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "debug/DebugEntry.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Reachability.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/FinishTrigger.h"
#include "game/flow/Globals.h"
#include "game/flow/Manager.h"
#include "game/hints/HintManager.h"
#include "game/menu/LevelManager.h"
#include "game/shapes/DrawLines.h"
#include "game/shapes/Line.h"
#include "kits/debugconsole/DebugConsole.h"
#include "sdk/analytics/PelmoraAnalytics.h"
#include "services/PelmoraSetting.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

constexpr const char* kButton = "DebugRoot/DebugEntry";
constexpr const char* kOptions = "DebugConsole/Panel/Options/";

class DebugTools : public EngineTest {
 protected:
  std::string ResourceArea() override { return "debug"; }

  // The menu as a debug run starts it (--debug turns the shipped release setting off).
  void BootMenu(bool debugRun) {
    if (debugRun) Pelmora::PelmoraSetting::instance().SetReleaseBuild(false);
    ASSERT_TRUE(rt().LoadSceneNow(0));
    Frames(2);
  }
  bool Tap(const std::string& path) {
    if (!EventSystem::current()->PressPath(path)) return false;
    Frames(2);
    return true;
  }
  Vec2 ButtonCentre() {
    DebugEntry* entry = DebugEntry::Inst();
    return entry->GetComponent<RectTransform>()->ScreenRect().center();
  }
  void OpenLevel(int index) {
    Globals::Instance()->levelIndex = index;
    ASSERT_TRUE(rt().LoadSceneNow(1));
    Frames(2);
  }
  Vec2 Screen(Vec2 world) { return Camera::main()->WorldToScreenPoint(world); }
};

TEST_F(DebugTools, AReleaseBuildDestroysTheButtonAtOnceAndNeverStartsTheConsole) {
  ASSERT_FALSE(Pelmora::PelmoraSetting::instance().IsDebugMode()) << "the shipped setting is a release build";
  BootMenu(false);
  EXPECT_EQ(DebugEntry::Inst(), nullptr);
  EXPECT_EQ(rt().FindObjectOfType<DebugEntry>(), nullptr);
  EXPECT_FALSE(kits::DebugConsole::initialised());
}

TEST_F(DebugTools, ATapOpensTheConsoleOnItsOptionsTabAndADragMovesTheButtonWithoutOpeningIt) {
  BootMenu(true);
  DebugEntry* entry = DebugEntry::Inst();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->_txtInfo->text.rfind("ver: ", 0), 0u) << entry->_txtInfo->text;
  EXPECT_TRUE(kits::DebugConsole::initialised());

  // A drag: press on the button, move away, release.
  const Vec2 from = ButtonCentre();
  const Vec2 to = from + Vec2(120, -200);
  Input::Press(from);
  Frames(1);
  Input::Move(from + Vec2(60, -100));
  Frames(1);
  Input::Move(to);
  Frames(1);
  Input::Release(to);
  Frames(2);
  EXPECT_FALSE(kits::DebugConsole::IsShowing()) << "a drag does not open the console";
  EXPECT_NEAR(ButtonCentre().x, to.x, 2);
  EXPECT_NEAR(ButtonCentre().y, to.y, 2);

  ASSERT_TRUE(Tap(kButton));
  EXPECT_TRUE(kits::DebugConsole::IsShowing());
  EXPECT_EQ(kits::DebugConsole::CurrentTab(), kits::DebugConsole::Tab::Options);
  EXPECT_FALSE(kits::DebugConsole::AwaitingEntryCode()) << "the button opens it without the entry code";

  // The button lives on over the play scene; the console's Close puts the panel away.
  ASSERT_TRUE(Tap("DebugConsole/Panel/Close"));
  EXPECT_FALSE(kits::DebugConsole::IsShowing());
  OpenLevel(0);
  EXPECT_EQ(DebugEntry::Inst(), entry);
}

TEST_F(DebugTools, TheFrameRateReadOutIsGreenFromThirtyYellowAboveFifteenAndRedBelow) {
  const Color green = DebugEntry::RateColor(60), yellow = DebugEntry::RateColor(20), red = DebugEntry::RateColor(5);
  EXPECT_NE(green, yellow);
  EXPECT_NE(yellow, red);
  struct Case {
    float rate;
    Color expected;
  };
  for (const Case& c : {Case{30, green}, Case{29.9f, yellow}, Case{15.1f, yellow}, Case{15, red}, Case{0, red}})
    EXPECT_EQ(DebugEntry::RateColor(c.rate), c.expected) << c.rate;

  // Through the frame loop: one second of 1/60 s frames reads 60 in green.
  BootMenu(true);
  Frames(65);
  EXPECT_EQ(DebugEntry::Inst()->_txtFPS->text, "FPS:60");
  EXPECT_EQ(DebugEntry::Inst()->_txtFPS->color, green);
}

TEST_F(DebugTools, HideWithoutAButtonWritesTheErrorToStandardOutputAndCarriesOn) {
  BootMenu(false);
  testing::internal::CaptureStdout();
  DebugEntry::Hide();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("no debug button"), std::string::npos) << out;
  Frames(2);  // and the run goes on
}

// A player's press on a control (held, wobbling a little, released) is the control's, not a stroke.
TEST_F(DebugTools, APressOnEachButtonOfThePlaySceneStartsNoStrokeAndShowsNoInkBar) {
  BootMenu(true);
  OpenLevel(0);
  DrawLines* draw = rt().FindObjectOfType<DrawLines>();
  Manager* m = Manager::Instance();
  ASSERT_TRUE(draw && m);
  auto press = [&](const std::string& path) {
    GameObject* o = rt().FindByPath(path);
    ASSERT_NE(o, nullptr) << path;
    const Vec2 at = o->GetComponent<RectTransform>()->ScreenRect().center();
    Input::Press(at);
    Frames(1);
    for (float d : {4.f, 9.f, 14.f}) {
      Input::Move(at + Vec2(d, -d));
      Frames(1);
      EXPECT_EQ(draw->activeShape.get(), nullptr) << path;
      EXPECT_FALSE(m->barGroup->activeSelf()) << path;
    }
    Input::Release(at + Vec2(14, -14));
    Frames(2);
    EXPECT_EQ(draw->activeShape.get(), nullptr) << path;
    EXPECT_FALSE(m->barGroup->activeSelf()) << path;
  };
  press(kButton);  // dragged a little: it moves and opens nothing
  press("Canvas/HintButton");
  EXPECT_TRUE(m->hintPanel->activeSelf()) << "the press was the button's";
  ASSERT_TRUE(Tap("Canvas/HintPanel/Close"));
  press("Canvas/SkipButton");
  ASSERT_TRUE(m->gamesHasFinished);
  Frames(60);
  press("Canvas/AfterGameUI/Rate");
  EXPECT_TRUE(m->scorePanel->activeSelf());
}

TEST_F(DebugTools, HintModeDrawsWithoutInkAndNoZoneCompletesTestHintShowsTheStoredHint) {
  BootMenu(true);
  OpenLevel(0);
  ASSERT_TRUE(Tap(kButton));
  ASSERT_TRUE(Tap(std::string(kOptions) + "EnterHintMode"));
  ASSERT_TRUE(Tap(std::string(kOptions) + "TestHintMode"));
  ASSERT_TRUE(Tap("DebugConsole/Panel/Close"));
  int hints = 0;
  for (GameObject* o : rt().FindGameObjectsWithTag("hint"))
    if (o->transform().parent() && o->transform().parent()->gameObject()->name() == "Hints") ++hints;
  EXPECT_EQ(hints, 1) << "level 1's stored hint shows";

  // A long box drawn straight into the zone: no ink is spent and the level never completes.
  std::vector<Vec2> pts;
  for (int i = 0; i <= 120; ++i)
    pts.push_back({-1.0f + 2.0f * static_cast<float>(i % 60) / 60.0f, -3.0f - (i / 60) * 0.5f});
  Input::Press(Screen(pts.front()));
  Frames(2);
  GameObject* shape = rt().FindObjectOfType<DrawLines>()->activeShape.get();
  ASSERT_NE(shape, nullptr);
  for (std::size_t i = 1; i < pts.size(); ++i) {
    Input::Move(Screen(pts[i]));
    Frames(1);
  }
  Input::Release(Screen(pts.back()));
  Frames(1);
  EXPECT_FLOAT_EQ(shape->GetComponent<Line>()->drawingCounter, 10) << "drawing costs no ink";
  Frames(60 * 6);
  EXPECT_FALSE(Manager::Instance()->gamesHasFinished) << "finish zones never complete in hint mode";
}

// Over the menu there is no play scene to ask: the stored hint shown is the current level's.
TEST_F(DebugTools, TestHintFromTheMenuShowsTheCurrentLevelsStoredHint) {
  BootMenu(true);
  Globals::Instance()->levelIndex = 1;  // level 2, whose stored hint has two shapes (level 1's one)
  ASSERT_TRUE(Tap(kButton));
  ASSERT_TRUE(Tap(std::string(kOptions) + "TestHintMode"));
  std::vector<std::string> names;
  for (GameObject* o : rt().FindGameObjectsWithTag("hint"))
    if (o->transform().parent() && o->transform().parent()->gameObject()->name() == "Hints") names.push_back(o->name());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Hint02_1", "Hint02_2"}));
  EXPECT_EQ(HintManager::instance().hintLinDictionary.count("0"), 0u) << "nothing made for level 1";
}

TEST_F(DebugTools, ClearAllDataEmptiesThePreferencesAndTheMenuShowsAFirstRunsProgress) {
  Prefs::SetInt("game01", 7);
  BootMenu(true);
  ASSERT_TRUE(Tap(kButton));
  ASSERT_TRUE(Tap(std::string(kOptions) + "ClearAllData"));
  EXPECT_FALSE(Prefs::HasKey("game01"));
  EXPECT_TRUE(log_->Contains("<color=red>--- Clear all user data ---</color>"));
  ASSERT_TRUE(Tap(std::string(kOptions) + "CloseConsole"));
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Frames(3);
  // Play opens the first level, as on a first run (with 7 levels done it would open level 8).
  ASSERT_TRUE(Tap("Canvas/Menu/PlayButton"));
  Frames(3);
  EXPECT_EQ(rt().activeSceneIndex(), 1);
  EXPECT_EQ(Globals::Instance()->levelIndex, 0);
}

TEST_F(DebugTools, WhileTheConsoleIsOpenTheGameGetsNoPointerAndItsLogAndSystemTabsTellTheTruth) {
  BootMenu(true);
  OpenLevel(0);
  ASSERT_TRUE(Tap(kButton));
  // A stroke across the level under the panel makes no shape.
  Input::Press(Screen({-1, 2}));
  Frames(2);
  Input::Move(Screen({1, 2}));
  Frames(2);
  Input::Release(Screen({1, 2}));
  Frames(2);
  EXPECT_EQ(rt().FindObjectOfType<DrawLines>()->activeShape.get(), nullptr);

  Debug::LogWarning("[Test] a warning for the console");
  Debug::Log("[Test] the newest entry");
  ASSERT_TRUE(Tap("DebugConsole/Panel/TabLog"));
  EXPECT_EQ(kits::DebugConsole::CurrentTab(), kits::DebugConsole::Tab::Log);
  std::vector<std::string> lines = kits::DebugConsole::LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("the newest entry"), std::string::npos) << "newest last";
  // The lines' colour mark-up is drawn as colour (engine/ui Text, richText), not shown.
  GameObject* shown = rt().FindByPath("DebugConsole/Panel/Log/Lines");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->GetComponent<Text>()->richText);
  ASSERT_TRUE(Tap("DebugConsole/Panel/Log/FilterWarnings"));
  lines = kits::DebugConsole::LogLines();
  ASSERT_FALSE(lines.empty());
  for (const std::string& l : lines) EXPECT_NE(l[0], 'I') << l;
  EXPECT_NE(lines.back().find("a warning for the console"), std::string::npos);

  ASSERT_TRUE(Tap("DebugConsole/Panel/TabSystem"));
  lines = kits::DebugConsole::SystemLines();
  auto has = [&](const std::string& what) {
    for (const std::string& l : lines)
      if (l.find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("physics") && has("render"));
  EXPECT_TRUE(has("objects " + std::to_string(rt().objectCount())));
  EXPECT_TRUE(has("bodies  " + std::to_string(PhysicsWorld::Find()->bodyCount())));
  // The analytics records: held in memory before the player's consent, then in the outbox.
  PelmoraAnalytics& analytics = PelmoraAnalytics::Instance();
  ASSERT_FALSE(analytics.Started());
  analytics.TraceEvent("probe", {});
  analytics.TraceEvent("probe", {});
  lines = kits::DebugConsole::SystemLines();
  EXPECT_TRUE(
      has("analytics not started (no consent yet): " + std::to_string(analytics.QueuedCount()) + " records in memory"));
  Reachability::Override(NotReachable);
  analytics.Init();
  Frames(1);
  lines = kits::DebugConsole::SystemLines();
  EXPECT_TRUE(has("analytics outbox " + std::to_string(analytics.QueuedCount()) + " waiting, 0 dead letters"));
}

}  // namespace
}  // namespace pel::test

#include "kits/compliance/ComplianceClient.h"
#include "kits/compliance/ComplianceInfo.h"
#include "kits/compliance/Identity.h"

namespace pel::test {
namespace {

// The bare compliance test screen (scene 31) with the kit's events as a logged-in player's.
TEST_F(DebugTools, TheComplianceTestScreenLogsPlayTimeAndPayJudgementsAndObeysAKickOffWithThePopUp) {
  ASSERT_TRUE(rt().LoadSceneNow(31));
  Frames(2);
  EXPECT_TRUE(log_->Contains("======TestAntiAddiction======"));
  kits::Identity& kit = kits::Identity::Current();
  std::string why;
  ASSERT_TRUE(kit.accounts().Add("screen@test.pelmora.game", "abcdefghijklmnop", why)) << why;
  bool answered = false;
  kit.Login("screen@test.pelmora.game", "abcdefghijklmnop", [&](const kits::IdentityResult& r) {
    answered = true;
    EXPECT_FALSE(r.error.has_value());
  });
  for (int i = 0; i < 600 && !answered; ++i) Frames(1);
  ASSERT_TRUE(answered);
  Frames(2);
  EXPECT_TRUE(log_->Contains("OnJudgeTime"));
  EXPECT_TRUE(log_->Contains("current play time: 0h0min0s")) << "the judgement after the login";
  // The screen's own heartbeat, then the next one 250 s on: the kit judges 250 s of play.
  for (double t = 0; t < 251; t += 0.5) rt().Frame(0.5);
  EXPECT_TRUE(log_->Contains("current play time: 0h4min10s"));

  ASSERT_TRUE(Tap("Canvas/JudgePay"));
  for (int i = 0; i < 30; ++i) Frames(1);
  EXPECT_TRUE(log_->Contains("OnPayAmount"));
  EXPECT_TRUE(log_->Contains("age:-1"));
  EXPECT_TRUE(log_->Contains("user's age is unknown.")) << "an account without real-name verification";

  kits::ComplianceClient* client = rt().FindObjectOfType<kits::ComplianceClient>();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(client->OnKickOff) << "the screen took the kick-off event";
  client->OnKickOff("trace-9", "daily_limit_unverified");
  Frames(1);
  kits::ComplianceInfo* info = rt().FindObjectOfType<kits::ComplianceInfo>();
  ASSERT_NE(info, nullptr) << "the kit's information pop-up";
  EXPECT_TRUE(info->shown());
  EXPECT_EQ(info->text(), "用户将被强制下线");
  EXPECT_TRUE(rt().quitRequested());
  EXPECT_TRUE(log_->Contains("traceId:trace-9"));
}

}  // namespace
}  // namespace pel::test
