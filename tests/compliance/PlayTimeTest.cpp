// Heartbeats, service messages and kick-offs of a logged-in player, through the frame loop.
#include <gtest/gtest.h>

#include <cmath>

#include "compliance/AntiConst.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "monetization/Vendor.h"
#include "tests/compliance/ComplianceTest.h"

namespace pel::test {
namespace {

class PlayTime : public ComplianceTest {
 protected:
  // Runs game time in large frames (routines wait in game seconds).
  void Play(double seconds, double step = 0.5) {
    for (double t = 0; t < seconds; t += step) rt().Frame(step);
  }
  // A returning player with an account the kit already holds; anonymous: one of the
  // service's guest accounts (marked so in its file).
  void ReturningPlayer(bool anonymous) {
    Boot();
    std::string why;
    ASSERT_TRUE(kits::Identity::Current().accounts().Add("p@test.pelmora.game", "abcdefghijklmnop", why)) << why;
    if (anonymous) {
      const std::string path = kits::Identity::Current().accounts().path();
      std::ifstream in(path);
      std::stringstream s;
      s << in.rdbuf();
      std::string text = s.str();
      const std::string from = "\"anonymous\": false";
      ASSERT_NE(text.find(from), std::string::npos);
      text.replace(text.find(from), from.size(), "\"anonymous\": true");
      std::ofstream(path, std::ios::trunc) << text;
      Restart();
      Boot();
    }
    AntiConst::EmailID("p@test.pelmora.game");
    AntiConst::PwdID("abcdefghijklmnop");
    Vendor::IsPrivacy(false);
  }
};

TEST_F(PlayTime, TheHeartbeatGoesEvery250SecondsOnlyWhileLoggedIn) {
  ReturningPlayer(false);
  Frames(60);
  EXPECT_EQ(Count("heartbeat"), 0) << "no heartbeat before the login has finished";
  ASSERT_TRUE(RunUntil([] { return AntiAddictionSDK::Instance().LoginFinished(); }));
  Frames(2);
  EXPECT_EQ(Count("heartbeat"), 1) << "the first beat follows the login";
  Play(249);
  EXPECT_EQ(Count("heartbeat"), 1);
  Play(2);
  EXPECT_EQ(Count("heartbeat"), 2);
  Play(500);
  EXPECT_EQ(Count("heartbeat"), 4);
  for (const TraceRecord& r : trace_.OfKind("compliance"))
    if (r.Text("op") == "heartbeat") {
      EXPECT_EQ(r.Text("context"), "continue beat");
      EXPECT_EQ(std::get<long long>(*r.Find("duration")), 300);
    }
  EXPECT_NEAR(kits::Identity::Current().UsedToday(), 750, 1.0) << "the kit counts the time between beats";
}

TEST_F(PlayTime, NoHeartbeatWhileTheKitReportsAnAnonymousLogin) {
  ReturningPlayer(true);
  ASSERT_TRUE(RunUntil([] { return AntiAddictionSDK::Instance().LoginFinished(); }));
  EXPECT_EQ(kits::Identity::Current().loginStatus(), kits::LoginStatus::LoggedInAnonymously);
  Play(600);
  EXPECT_EQ(Count("heartbeat"), 0);
}

TEST_F(PlayTime, AMinorWhoUsesUpTheAllowanceIsOrderedOffOnce) {
  FirstRun(kMinorId);  // a child of eleven; the test rules allow 600 s a day
  for (const TraceRecord& r : trace_.OfKind("compliance"))
    if (r.Text("op") == "pay-judgement") {
      EXPECT_EQ(std::get<long long>(*r.Find("age")), 8);
      EXPECT_EQ(std::get<long long>(*r.Find("isReal")), 1);
    }
  AntiMessageTipPanel* tip = Agent()->messageTipPanel();
  Play(700);
  EXPECT_FALSE(tip->isOpen()) << "600 s are not used up before the beat at 750 s counts them";
  Play(60);
  ASSERT_TRUE(tip->isOpen());
  EXPECT_EQ(tip->titleTxt->text, "健康游戏提示") << "the limit message, not the execution answer";
  EXPECT_NE(tip->messageTxt->text.find("游戏时间已用完"), std::string::npos);
  // The agent reported the executed rule; the kit's answer says "Execution" and was ignored.
  ASSERT_EQ(Count("report-execution"), 1);
  std::string kickTrace, reported;
  for (const TraceRecord& r : trace_.OfKind("compliance")) {
    if (r.Text("op") == "kick-off") kickTrace = r.Text("traceId");
    if (r.Text("op") == "report-execution") reported = r.Text("traceId");
  }
  EXPECT_EQ(reported, kickTrace);
  EXPECT_EQ(kickTrace.size(), 32u);
  EXPECT_FALSE(AntiAddictionSDK::GameEventEnabled());
  EXPECT_FALSE(rt().quitRequested());
  Play(30);
  Press(kMessageAccept);
  EXPECT_TRUE(rt().quitRequested()) << "accepting the kick-off message quits";
}

TEST_F(PlayTime, KickOffsMessagesAndReportsFollowTheAgentsRules) {
  ReturningPlayer(false);
  ASSERT_TRUE(RunUntil([] { return AntiAddictionSDK::Instance().LoginFinished(); }));
  AntiAddictionAgent* agent = Agent();
  kits::ComplianceClient* client = agent->clientApi.get();
  ASSERT_NE(client, nullptr);
  AntiMessageTipPanel* tip = agent->messageTipPanel();

  // A kick-off with no message before it is only reported, in whole UTC milliseconds.
  Frames(3);
  const long long expectedMs = static_cast<long long>(std::floor(Time::WallClock() * 1000.0));
  client->OnKickOff("trace-1", "rule-a");
  Frames(60);
  EXPECT_FALSE(tip->isOpen());
  ASSERT_EQ(Count("report-execution"), 1);
  for (const TraceRecord& r : trace_.OfKind("compliance"))
    if (r.Text("op") == "report-execution") {
      EXPECT_EQ(std::get<long long>(*r.Find("executionTime")), expectedMs);
      EXPECT_EQ(r.Text("context"), "ReportExecution");
      EXPECT_EQ(r.Text("ruleName"), "rule-a");
    }

  // An "Execution" title never becomes the kick-off text; a later plain message does.
  client->OnMessage("Rule Execution done", "ignored", "");
  EXPECT_TRUE(agent->kickOffMsg.empty());
  client->OnMessage("休息提示", "该休息了", "ctx");
  client->OnMessage("Execution Confirmed", "ignored too", "ctx");
  EXPECT_EQ(agent->kickOffTitle, "休息提示");
  EXPECT_EQ(agent->kickOffMsg, "该休息了");
  client->OnKickOff("trace-2", "rule-b");
  Frames(40);
  ASSERT_TRUE(tip->isOpen());
  EXPECT_EQ(tip->titleTxt->text, "休息提示");
  EXPECT_EQ(tip->messageTxt->text, "该休息了");
  // A second order shows nothing more: the tip comes once per run.
  tip->OnBtnAccept();
  EXPECT_TRUE(rt().quitRequested());
  client->OnKickOff("trace-3", "rule-c");
  Frames(60);
  EXPECT_FALSE(tip->isOpen());
}

TEST_F(PlayTime, TheAgeTipOpensFromTheMenuAndClosesWithoutAnAction) {
  ReturningPlayer(false);
  ASSERT_TRUE(RunUntil([] { return AntiAddictionSDK::Instance().LoginFinished(); }));
  Press("Canvas/Menu/AgeButton");
  AntiAddictionTipPanel* tip = Agent()->tipPanel();
  ASSERT_TRUE(tip->isOpen());
  EXPECT_FALSE(AntiAddictionSDK::GameEventEnabled());
  // The menu under the tip does not take presses.
  EXPECT_FALSE(EventSystem::current()->PressPath("Canvas/Menu/PlayButton"));
  Press(kTipAccept);
  EXPECT_FALSE(tip->isOpen());
  EXPECT_TRUE(AntiAddictionSDK::GameEventEnabled());
  EXPECT_FALSE(rt().quitRequested());
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

using PanelsOverPlay = ComplianceTest;

TEST_F(PanelsOverPlay, AnOpenComplianceTipKeepsTheGameFromDrawingUntilAccepted) {
  Boot();
  rt().LoadScene(1);
  Frames(60);
  auto shapes = [this] { return rt().FindGameObjectsWithTag("shape").size(); };
  auto stroke = [this] {
    // A round outline of 20 points: one that encloses an area, so it makes a shape.
    auto at = [](int i) {
      const float a = 2 * kPi * static_cast<float>(i) / 20;
      return Vec2{320 + 80 * std::cos(a), 700 + 80 * std::sin(a)};
    };
    Input::Press(at(0));
    Frames(1);
    for (int i = 1; i < 20; ++i) {
      Input::Move(at(i));
      Frames(1);
    }
    Input::Release(at(19));
    Frames(10);
  };
  const std::size_t before = shapes();
  AntiAddictionSDK::Instance().ShowAntiTip(nullptr);
  stroke();
  EXPECT_EQ(shapes(), before) << "no shape is drawn under the tip";
  Press(kTipAccept);
  stroke();
  EXPECT_GT(shapes(), before) << "drawing works again once the tip is accepted";
}

}  // namespace
}  // namespace pel::test
