// The compliance panels as a player meets them: in the game's language, counted for the game's
// input when nested, covering the menu whole, the page's address shown when no browser took it
// (or the browser gave up), a retry when the service does not answer, and the registration of a
// first run whose password cannot be stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "compliance/AntiConst.h"
#include "debug/DebugEntry.h"
#include "engine/core/Input.h"
#include "engine/platform/ScopedEnv.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "kits/compliance/ComplianceInfo.h"
#include "kits/credentials/CredentialStore.h"
#include "kits/debugconsole/DebugConsole.h"
#include "services/PelmoraSetting.h"
#include "tests/compliance/ComplianceTest.h"

namespace pel::test {
namespace {

namespace fs = std::filesystem;

std::string TextOf(Runtime& rt, const std::string& path) {
  GameObject* o = rt.FindByPath(path);
  Text* t = o ? o->GetComponentInChildren<Text>(true) : nullptr;
  return t ? t->text : "<" + path + " has no text>";
}

constexpr const char* kHint = "AntiAddictionAgent/AntiRegisterPanel/Card/WebArea/Hint";
constexpr const char* kPageLoading = "AntiAddictionAgent/AntiRegisterPanel/Card/Loading";

bool Shown(Runtime& rt, const std::string& path) {
  GameObject* o = rt.FindByPath(path);
  return o && o->activeInHierarchy();
}

// The brightest channel of the last picture over a screen rectangle.
float Brightest(const Rect& r) {
  const Surface& picture = RenderSystem::Get().frame();
  float most = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
      const Color c = picture.GetPixel(x, y);
      most = std::max({most, c.r, c.g, c.b});
    }
  return most;
}

// With PELMORA_COMPLIANCE_SHOTS=DIR set, writes the picture of the present state there.
void ShotIfAsked(const std::string& name) {
  if (const char* dir = std::getenv("PELMORA_COMPLIANCE_SHOTS")) {
    EXPECT_TRUE(RenderSystem::Get().CaptureFrame(std::string(dir) + "/" + name + ".png"));
  }
}

std::string Get(const std::string& url) {
  const std::string rest = url.substr(std::string("http://").size());
  httplib::Client client("http://" + rest.substr(0, rest.find('/')));
  auto res = client.Get(rest.substr(rest.find('/')));
  return res ? res->body : "";
}

struct LanguageCase {
  const char* language;
  const char* loading;      // the network panel's first loading text
  const char* title;        // the registration panel's title
  const char* hintStart;    // the hint when no browser took the page
  const char* pageTitle;    // the page's heading
  const char* tipAccept;    // the compliance tip's button
  const char* noteMinutes;  // the allowance note after a page closed unregistered
  const char* retry;        // the network panel's retry button
  const char* netTitle;     // the connectivity check's message title
  const char* ok;           // the message panel's button
  const char* limitTitle;   // the service's message when today's allowance is used up
};

// With PELMORA_COMPLIANCE_SHOTS=DIR set, the cases also write the pictures they look at (and
// the page's HTML, for a browser to draw).
class InLanguage : public ComplianceTest, public ::testing::WithParamInterface<LanguageCase> {
 protected:
  const char* Language() const override { return GetParam().language; }
  void Shot(const std::string& name) {
    if (!std::getenv("PELMORA_COMPLIANCE_SHOTS")) return;
    Frames(1);
    ShotIfAsked(name + "-" + GetParam().language);
  }
  void SavePage(const std::string& html) {
    if (const char* dir = std::getenv("PELMORA_COMPLIANCE_SHOTS"))
      std::ofstream(std::string(dir) + "/page-" + GetParam().language + ".html") << html;
  }
};

TEST_P(InLanguage, ThePanelsThePageAndTheAllowanceNoteSpeakTheGamesLanguage) {
  const LanguageCase& c = GetParam();
  BootPastPrivacy();
  ASSERT_TRUE(Agent()->networkPanel()->isOpen());
  EXPECT_EQ(TextOf(rt(), "AntiAddictionAgent/AntiNetworkPanel/LoadTxt"), c.loading);
  Shot("network");
  ASSERT_TRUE(RunUntil([this] { return Agent()->registerPanel()->isOpen(); }));
  EXPECT_EQ(TextOf(rt(), "AntiAddictionAgent/AntiRegisterPanel/Card/Title"), c.title);
  // A headless run hands the page to no browser: the hint gives the address instead of
  // claiming the page is open.
  const std::string hint = TextOf(rt(), kHint);
  EXPECT_EQ(hint.rfind(c.hintStart, 0), 0u) << hint;
  EXPECT_NE(hint.find(PageUrl()), std::string::npos) << "the whole address, to open by hand";
  EXPECT_FALSE(Shown(rt(), kPageLoading)) << "no page is loading for the player to wait for";
  {
    // The message sits in the lilac page area with even margins: no wide empty band (100 px of
    // the 1280 high screen) above or below it, and none of it outside.
    RenderSystem::Get().RenderFrame();
    const Rect area = rt().FindByPath("AntiAddictionAgent/AntiRegisterPanel/Card/WebArea")
                          ->GetComponent<RectTransform>()
                          ->ScreenRect();
    const Surface& picture = RenderSystem::Get().frame();
    const Color lilac{0.93f, 0.91f, 1, 1};
    int first = -1, last = -1;
    for (int y = static_cast<int>(area.y) + 2; y < static_cast<int>(area.y + area.height) - 2; ++y)
      for (int x = static_cast<int>(area.x) + 30; x < static_cast<int>(area.x + area.width) - 30; ++x) {
        const Color p = picture.GetPixel(x, y);
        if (std::abs(p.r - lilac.r) + std::abs(p.g - lilac.g) + std::abs(p.b - lilac.b) > 0.3f) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    ASSERT_GE(first, 0) << "the hint is drawn";
    const float above = first - area.y, below = area.y + area.height - last;
    EXPECT_GE(above, 20) << "a margin above";
    EXPECT_GE(below, 20) << "a margin below";
    EXPECT_LT(above, 100) << "text starts at " << first << " in " << area.y << "+" << area.height;
    EXPECT_LT(below, 100) << "text ends at " << last << " in " << area.y << "+" << area.height;
  }
  Shot("register");
  const std::string page = Get(PageUrl());
  SavePage(page);
  EXPECT_NE(page.find(std::string("lang=\"") + c.language + "\""), std::string::npos);
  EXPECT_NE(page.find(std::string("<h1>") + c.pageTitle + "</h1>"), std::string::npos) << page;

  Press(kRegisterClose);
  ASSERT_TRUE(RunUntil([this] { return Agent()->tipPanel()->isOpen(); }));
  EXPECT_EQ(TextOf(rt(), "AntiAddictionAgent/AntiAddictionTipPanel/Card/Accept/Label"), c.tipAccept);
  AntiMessageTipPanel* note = Agent()->messageTipPanel();
  ASSERT_TRUE(note->isOpen()) << "an unregistered player hears about the allowance";
  EXPECT_NE(note->messageTxt->text.find(c.noteMinutes), std::string::npos) << note->messageTxt->text;
  Shot("allowance-note-over-tip");
  Press(kMessageAccept);
  Shot("tip");
  EXPECT_FALSE(AntiAddictionSDK::GameEventEnabled()) << "the tip beneath still holds the game";
  Press(kTipAccept);
  EXPECT_TRUE(AntiAddictionSDK::GameEventEnabled());
  EXPECT_TRUE(AntiAddictionSDK::Instance().LoginFinished());

  // The network panel's retry state and the connectivity check's message, in the same language.
  Agent()->networkPanel()->ShowRetry(nullptr);
  EXPECT_EQ(TextOf(rt(), "AntiAddictionAgent/AntiNetworkPanel/Retry/Label"), c.retry);
  Shot("network-retry");
  Agent()->networkPanel()->HidePanel();
  Localization& words = Localization::Get();
  AntiAddictionSDK::Instance().ShowMessageTip(words.GetTranslation("AntiNetTitle"),
                                              words.GetTranslation("AntiNetMessage"), nullptr);
  Frames(1);
  EXPECT_EQ(note->titleTxt->text, c.netTitle);
  EXPECT_EQ(TextOf(rt(), "AntiAddictionAgent/AntiMessageTipPanel/Card/Accept/Label"), c.ok);
  Shot("message");
  Press(kMessageAccept);

  // The unverified allowance used up (the test rules: 3600 s): the service's message speaks too.
  for (double t = 0; t < 3760; t += 2) rt().Frame(2);
  ASSERT_TRUE(note->isOpen()) << "the limit message";
  EXPECT_EQ(note->titleTxt->text, c.limitTitle);
  Shot("limit");
}

INSTANTIATE_TEST_SUITE_P(
    , InLanguage,
    ::testing::Values(LanguageCase{"en", "Loading.", "Real-name registration",
                                   "The registration page could not be opened", "Real-name registration", "Got it",
                                   "60 minutes are left today", "Try again", "A note from the game", "OK",
                                   "Time for a break"},
                      LanguageCase{"zh-Hans", "加载中.", "实名认证", "未能在浏览器中打开实名认证页面", "实名认证",
                                   "我知道了", "今日还剩60分钟", "重试", "游戏温馨提示", "确定", "健康游戏提示"}),
    [](const ::testing::TestParamInfo<LanguageCase>& param) {
      return std::string(param.param.language) == "en" ? std::string("English") : std::string("Chinese");
    });

using Panels = ComplianceTest;

// The menu's floating debug button is a debug run's way to the console, drawn above the game's
// screens. A release game destroys it, so the opaque network panel hides the menu whole; a
// debug run keeps it above the panels, where a tap opens the console (its log says why a login
// hangs).
TEST_F(Panels, TheNetworkPanelHidesTheWholeMenuAndOnlyADebugRunKeepsItsConsoleButtonAboveIt) {
  for (const bool debugRun : {false, true}) {
    SCOPED_TRACE(debugRun ? "a debug run" : "a release game");
    if (debugRun) {
      runtime_.reset();
      fs::remove_all(dataDir_);
      fs::create_directories(dataDir_);
      Restart();
      Pelmora::PelmoraSetting::instance().SetReleaseBuild(false);
    }
    BootPastPrivacy();
    ASSERT_TRUE(Agent()->networkPanel()->isOpen());
    const Rect button{10, 442, 128, 76};  // where the menu's debug button starts
    RenderSystem::Get().RenderFrame();
    if (!debugRun) {
      EXPECT_EQ(DebugEntry::Inst(), nullptr);
      EXPECT_LT(Brightest(button), 0.01f) << "opaque black where the debug button would be";
      EXPECT_LT(Brightest(Rect{0, 0, 720, 300}), 0.01f) << "and over the menu's top";
      continue;
    }
    DebugEntry* entry = DebugEntry::Inst();
    ASSERT_NE(entry, nullptr);
    const Rect at = entry->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_GT(Brightest(at), 0.05f) << "the button shows over the panel";
    Input::Press(at.center());
    Frames(1);
    Input::Release(at.center());
    Frames(2);
    EXPECT_TRUE(kits::DebugConsole::IsShowing()) << "a tap on it opens the console over the panel";
  }
}

TEST_F(Panels, ClosingOneOfTwoNestedPanelsKeepsTheGameHeldUntilTheOtherCloses) {
  BootPastPrivacy();
  ASSERT_TRUE(RunUntil([this] { return Agent()->registerPanel()->isOpen(); }));
  Press(kRegisterClose);
  ASSERT_TRUE(RunUntil([this] { return Agent()->tipPanel()->isOpen(); }));
  AcceptAllowanceNote();
  Press(kTipAccept);
  ASSERT_TRUE(AntiAddictionSDK::GameEventEnabled());
  // The age tip from the menu's button, then a kick-off tip over it.
  AntiAddictionSDK::Instance().ShowAntiTip(nullptr);
  AntiAddictionSDK::Instance().ShowAntiTip(nullptr);  // opened twice: still one panel
  AntiAddictionSDK::Instance().ShowMessageTip("健康游戏提示", "您今日的游戏时间已用完", nullptr);
  Frames(2);
  EXPECT_FALSE(AntiAddictionSDK::GameEventEnabled());
  Press(kMessageAccept);
  EXPECT_FALSE(AntiAddictionSDK::GameEventEnabled()) << "the age tip is still up";
  Press(kTipAccept);
  EXPECT_TRUE(AntiAddictionSDK::GameEventEnabled());
  Agent()->tipPanel()->OnBtnAccept();  // a second accept of a closed panel gives nothing back twice
  AntiAddictionSDK::Instance().ShowAntiTip(nullptr);
  EXPECT_FALSE(AntiAddictionSDK::GameEventEnabled());
}

TEST_F(Panels, AServiceThatCannotAnswerKeepsTheNetworkPanelWithARetryThatWorks) {
  // The kit cannot write its account file (a folder stands where its temporary file goes).
  const std::string blocker = dataDir_ + "/compliance-accounts.json.tmp";
  fs::create_directories(blocker);
  BootPastPrivacy();
  AntiNetworkPanel* panel = Agent()->networkPanel();
  ASSERT_TRUE(RunUntil([panel] { return panel->retryShown(); }));
  EXPECT_TRUE(panel->NetNotTxt->activeSelf());
  EXPECT_TRUE(log_->Contains("the service did not answer: the player may try again"));
  EXPECT_EQ(Count("register"), 1);
  Frames(60 * 20);
  EXPECT_TRUE(panel->retryShown()) << "the panel waits for the player";
  EXPECT_FALSE(AntiAddictionSDK::Instance().LoginFinished());
  fs::remove(blocker);
  Press("AntiAddictionAgent/AntiNetworkPanel/Retry");
  EXPECT_FALSE(panel->retryShown());
  EXPECT_TRUE(panel->LoadTxt->activeSelf()) << "loading again";
  ASSERT_TRUE(RunUntil([this] { return Agent()->registerPanel()->isOpen(); }));
  EXPECT_EQ(Count("register"), 2);
  const std::string email = AntiConst::EmailID();
  Press(kRegisterClose);
  ASSERT_TRUE(RunUntil([this] { return Agent()->tipPanel()->isOpen(); }));
  AcceptAllowanceNote();
  Press(kTipAccept);
  EXPECT_TRUE(AntiAddictionSDK::Instance().LoginFinished());
  EXPECT_EQ(kits::Identity::Current().sessionEmail(), email) << "the same account, registered on the retry";
}

TEST_F(Panels, APasswordThatCannotBeStoredStillRegistersAndPlaysAndTheNextRunStartsAfresh) {
  const std::string blocker = dataDir_ + "/credentials.bin.tmp";
  fs::create_directories(blocker);
  BootPastPrivacy();
  ASSERT_TRUE(RunUntil([this] { return Agent()->registerPanel()->isOpen(); }));
  EXPECT_TRUE(log_->Contains("could not be stored: it serves this run only"));
  EXPECT_TRUE(AntiConst::EmailID().empty()) << "no e-mail is stored without its password";
  const std::string email = Agent()->accountEmail();
  ASSERT_FALSE(email.empty());
  Press(kRegisterClose);
  ASSERT_TRUE(RunUntil([this] { return Agent()->tipPanel()->isOpen(); }));
  AcceptAllowanceNote();
  Press(kTipAccept);
  ASSERT_TRUE(AntiAddictionSDK::Instance().LoginFinished()) << "the pair in memory logs in";
  EXPECT_EQ(kits::Identity::Current().sessionEmail(), email);
  for (double t = 0; t < 260; t += 0.5) rt().Frame(0.5);
  const double used = kits::Identity::Current().UsedToday();
  ASSERT_GT(used, 200);

  fs::remove(blocker);
  Restart();
  Boot();
  ASSERT_TRUE(RunUntil([this] { return Agent()->registerPanel()->isOpen(); })) << "a new account registers";
  Press(kRegisterClose);
  ASSERT_TRUE(RunUntil([this] { return Agent()->tipPanel()->isOpen(); }));
  AcceptAllowanceNote();
  Press(kTipAccept);
  ASSERT_TRUE(AntiAddictionSDK::Instance().LoginFinished());
  EXPECT_NE(AntiConst::EmailID(), email);
  EXPECT_FALSE(AntiConst::PwdID().empty()) << "this time the pair is stored";
  EXPECT_GE(kits::Identity::Current().UsedToday(), used - 1) << "the device's play time came along";
}

TEST_F(Panels, AnUnusedPageAddressExpiresAfterItsTime) {
  BootPastPrivacy();
  ASSERT_TRUE(RunUntil([this] { return Agent()->registerPanel()->isOpen(); }));
  const std::string url = PageUrl();
  // The kit keeps an unused address 1800 s (its setting "pageTokenSeconds").
  for (double t = 0; t < 1801; t += 0.5) rt().Frame(0.5);
  EXPECT_EQ(SubmitForm(url, "张三", kAdultId), 400) << "a sound form on an expired address";
  Press(kRegisterClose);
  ASSERT_TRUE(RunUntil([this] { return Agent()->tipPanel()->isOpen(); }));
  const auto account = kits::Identity::Current().accounts().Find(Agent()->accountEmail());
  ASSERT_TRUE(account.has_value());
  EXPECT_FALSE(account->realName);
}

// A window run hands the page to the system's launcher, which may start, and only then find no
// browser (xdg-open's 3). The panel hears of that as the page notice does, and gives the address.
class BrowserLaunch : public ComplianceTest {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = ComplianceTest::Options();
    o.headless = false;
    return o;
  }
  // A first run on an empty data folder.
  void FreshRun() {
    runtime_.reset();
    fs::remove_all(dataDir_);
    fs::create_directories(dataDir_);
    Restart();
  }
};

TEST_F(BrowserLaunch, ABrowserThatFailsLateTurnsTheRegistrationHintIntoTheAddressToOpenByHand) {
  // Outside the data folder, which each run starts afresh.
  const fs::path bin = MakeTempDir("pelmora-launcher-");
  ASSERT_FALSE(bin.empty());
  ScopedEnv browser("PELMORA_NO_BROWSER", nullptr);
  ScopedEnv path("PATH", bin.c_str());
  struct Case {
    const char* launcher;  // the launcher's script after it has noted that it ran; null: none
    bool opened;           // whether the page ends up open in a browser
  };
  const Case cases[] = {{"exit 0", true}, {"/bin/sleep 0.3; exit 3", false}, {nullptr, false}};
  const std::string opened = "实名认证页面已在浏览器中打开", byHand = "未能在浏览器中打开实名认证页面";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launcher ? c.launcher : "no launcher");
    const fs::path ran = bin / "ran";
    fs::remove(ran);
    fs::remove(bin / "xdg-open");
    if (c.launcher) {
      std::ofstream(bin / "xdg-open") << "#!/bin/sh\n: > '" << ran.string() << "'\n" << c.launcher << "\n";
      fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    }
    FreshRun();
    BootPastPrivacy();
    ASSERT_TRUE(RunUntilReal([this] { return Agent()->registerPanel()->isOpen(); }, 20));
    const std::string url = PageUrl();
    ASSERT_FALSE(url.empty());
    if (c.launcher) {
      EXPECT_EQ(TextOf(rt(), kHint).rfind(opened, 0), 0u) << "handed to a launcher: " << TextOf(rt(), kHint);
      if (c.opened) ShotIfAsked("register-opened-zh-Hans");
      ASSERT_TRUE(RunUntilReal([&] { return fs::exists(ran); }, 10)) << "the launcher ran";
    }
    // The launcher has ended and been reaped, a failing one well before this.
    RunUntilReal([] { return false; }, 1.0);
    const std::string hint = TextOf(rt(), kHint);
    if (c.opened) {
      EXPECT_EQ(hint.rfind(opened, 0), 0u) << hint;
      EXPECT_TRUE(RunUntilReal([this] { return !Shown(rt(), kPageLoading); }, 10)) << "the page has loaded";
      EXPECT_FALSE(Shown(rt(), "PageNotice/Panel"));
    } else {
      EXPECT_EQ(hint.rfind(byHand, 0), 0u) << hint;
      EXPECT_NE(hint.find(url), std::string::npos) << "the whole address: " << hint;
      EXPECT_FALSE(Shown(rt(), kPageLoading)) << "nothing loads for the player to wait for";
      ASSERT_TRUE(Shown(rt(), "PageNotice/Panel")) << "the page notice tells it as before";
      EXPECT_NE(TextOf(rt(), "PageNotice/Panel").find(url), std::string::npos);
      if (c.launcher) ShotIfAsked("register-late-failure-zh-Hans");
    }
    // The panel still closes and the login goes on.
    Press(kRegisterClose);
    EXPECT_TRUE(RunUntilReal([this] { return Agent()->tipPanel()->isOpen(); }, 20));
  }
  fs::remove_all(bin);
}

}  // namespace
}  // namespace pel::test
