// The compliance panels as a player meets them: in the game's language, counted for the game's
// input when nested, the page's address shown when no browser took it, a retry when the service
// does not answer, and the registration of a first run whose password cannot be stored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "compliance/AntiConst.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/Text.h"
#include "kits/compliance/ComplianceInfo.h"
#include "kits/credentials/CredentialStore.h"
#include "tests/compliance/ComplianceTest.h"

namespace pel::test {
namespace {

namespace fs = std::filesystem;

std::string TextOf(Runtime& rt, const std::string& path) {
  GameObject* o = rt.FindByPath(path);
  Text* t = o ? o->GetComponentInChildren<Text>(true) : nullptr;
  return t ? t->text : "<" + path + " has no text>";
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
    const char* dir = std::getenv("PELMORA_COMPLIANCE_SHOTS");
    if (!dir) return;
    Frames(1);
    EXPECT_TRUE(RenderSystem::Get().CaptureFrame(std::string(dir) + "/" + name + "-" + GetParam().language + ".png"));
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
  const std::string hint = TextOf(rt(), "AntiAddictionAgent/AntiRegisterPanel/Card/WebArea/Hint");
  EXPECT_EQ(hint.rfind(c.hintStart, 0), 0u) << hint;
  EXPECT_NE(hint.find(PageUrl()), std::string::npos) << "the whole address, to open by hand";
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

}  // namespace
}  // namespace pel::test
