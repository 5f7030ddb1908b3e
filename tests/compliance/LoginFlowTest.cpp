// The compliance login through the real menu and frame loop: the first run registers and walks
// the real-name page, the second logs straight in, a refused login leaves the network panel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "compliance/AntiConst.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Text.h"
#include "game/flow/Autoplay.h"
#include "game/flow/Globals.h"
#include "game/flow/LaunchRequest.h"
#include "kits/credentials/CredentialStore.h"
#include "monetization/Vendor.h"
#include "services/SoundManager.h"
#include "tests/compliance/ComplianceTest.h"

namespace pel::test {
namespace {

using LoginFlow = ComplianceTest;

// Walks one player through both runs in a single test, because the second run needs the account
// and the credentials the first one leaves behind.
TEST_F(LoginFlow, FirstRunRegistersShowsThePageAndTheTipThenTheSecondRunLogsStraightIn) {
  BootPastPrivacy();
  ASSERT_NE(Agent(), nullptr);
  EXPECT_TRUE(Agent()->networkPanel()->isOpen()) << "the network panel shows while the login runs";
  // Fails only when both hold at once: the registration panel may not be open while the game still
  // takes input.
  EXPECT_FALSE(AntiAddictionSDK::GameEventEnabled() && Agent()->registerPanel()->isOpen());

  ASSERT_TRUE(RunUntil([this] { return Agent()->registerPanel()->isOpen(); }));
  EXPECT_EQ(Count("register"), 1);
  EXPECT_FALSE(Agent()->networkPanel()->isOpen()) << "the URL event hides the network panel";
  EXPECT_FALSE(AntiAddictionSDK::GameEventEnabled()) << "the game is blocked under the registration panel";
  ASSERT_NE(Agent()->registerPanel()->curWebView.get(), nullptr);
  const std::string url = PageUrl();
  // rfind from position 0 can match only at the very start, so this is a prefix check.
  ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  // Skips the six characters of "token=" and takes the rest, which needs the token to be the last
  // thing in the address.
  const std::string token = url.substr(url.find("token=") + 6);
  ASSERT_EQ(token.size(), 32u);
  // The one-time token is the player's to see, not the log's or the trace's.
  for (const LogEntry& e : log_->Entries()) EXPECT_EQ(e.text.find(token), std::string::npos) << e.text;
  for (const TraceRecord& r : trace_.OfKind("compliance")) {
    if (r.Text("op") == "url") {
      // The token is 32 characters long, so cutting 28 from the end leaves its first 4 in the
      // trace, followed by the dots.
      EXPECT_EQ(r.Text("url"), url.substr(0, url.size() - 28) + "...");
    }
  }
  // The stand-in's own fetch of the page takes the loading indicator away.
  ASSERT_TRUE(RunUntilReal([this] { return !Agent()->registerPanel()->loadObj->activeSelf(); }, 5));

  // A browser's submissions: a wrong check character, then a real number.
  EXPECT_EQ(SubmitForm(url, "张三", "110105199003071238"), 400);
  EXPECT_EQ(SubmitForm(url, "", kAdultId), 400);
  // The accepted form comes after the refused ones because acceptance spends the token; a 200 here
  // also shows that a refused form leaves the token usable.
  EXPECT_EQ(SubmitForm(url, "张三", kAdultId), 200);
  EXPECT_EQ(SubmitForm(url, "张三", kAdultId), 400) << "the page's token is spent";
  // Holds both when there is no music source yet and when there is one that is silent.
  EXPECT_FALSE(SoundManager::instance().MusicSource() && SoundManager::instance().MusicSource()->isPlaying());

  Press(kRegisterClose);
  EXPECT_EQ(Agent()->registerPanel()->curWebView.get(), nullptr);
  ASSERT_TRUE(RunUntil([this] { return Agent()->tipPanel()->isOpen(); }));
  EXPECT_FALSE(kits::Identity::Current().pageRunning()) << "the page is served only while registration is pending";
  EXPECT_FALSE(AntiAddictionSDK::Instance().LoginFinished());
  Press(kTipAccept);
  EXPECT_TRUE(AntiAddictionSDK::GameEventEnabled()) << "accepting the tip gives the game its input back";
  EXPECT_TRUE(AntiAddictionSDK::Instance().LoginFinished());
  EXPECT_TRUE(Agent()->loginSuccess);
  ASSERT_NE(SoundManager::instance().MusicSource(), nullptr);
  EXPECT_TRUE(SoundManager::instance().MusicSource()->isPlaying()) << "the menu is ready: music";
  const std::string email = AntiConst::EmailID();
  EXPECT_NE(email.find("@test.pelmora.game"), std::string::npos);
  const auto account = kits::Identity::Current().accounts().Find(email);
  ASSERT_TRUE(account.has_value());
  EXPECT_TRUE(account->realName);
  EXPECT_EQ(account->birth.year, 1990);

  // The second run: the stored account logs in; nothing is registered, no page, no tip.
  Restart();
  // Opened after the restart, so the counts below take in the second run alone; trace_ has been
  // capturing since the first.
  ScopedTraceCapture second;
  Boot();
  // Nothing is pressed in this run, so the login has to finish by itself within 300 frames.
  ASSERT_TRUE(RunUntil([] { return AntiAddictionSDK::Instance().LoginFinished(); }, 60 * 5));
  EXPECT_EQ(AntiConst::EmailID(), email);
  EXPECT_FALSE(Agent()->networkPanel()->isOpen());
  EXPECT_FALSE(Agent()->tipPanel()->isOpen());
  int registers = 0, logins = 0;
  for (const TraceRecord& r : second.OfKind("compliance")) {
    // Each comparison adds 0 or 1, so the sums are counts of matching records.
    registers += r.Text("op") == "register";
    logins += r.Text("op") == "login-result" && r.Text("status") == "logged in";
  }
  EXPECT_EQ(registers, 0);
  EXPECT_EQ(logins, 1);
  EXPECT_TRUE(SoundManager::instance().MusicSource()->isPlaying());
}

TEST_F(LoginFlow, NoPasswordIsLeftInTheClearInTheDataFolderOrTheLog) {
  FirstRun(kAdultId);
  // Copied before the restart, since the searches below need the value. PwdID returns a string, so
  // the optional is always engaged and an empty password has to be checked on the string itself.
  const std::optional<std::string> password = AntiConst::PwdID();
  ASSERT_FALSE(password->empty());
  EXPECT_EQ(password->size(), 16u);
  EXPECT_FALSE(Prefs::HasKey(AntiConst::kPwdKey)) << "the preferences never hold the password";
  Restart();  // everything written and closed
  const std::string files = AllFiles(dataDir_);
  // Searching an empty result would find no password and pass for the wrong reason.
  EXPECT_FALSE(files.empty());
  EXPECT_EQ(files.find(*password), std::string::npos) << "the password is in a file of the data folder";
  for (const LogEntry& e : log_->Entries()) EXPECT_EQ(e.text.find(*password), std::string::npos) << e.text;
  // FirstRun sent this number in the form, so it did reach the kit before the files were read.
  EXPECT_EQ(files.find(kAdultId), std::string::npos) << "the resident ID number is not kept";
  struct stat st {};
  ASSERT_EQ(::stat(kits::CredentialStore::FilePath().c_str(), &st), 0);
  // st_mode also carries the file type; the mask leaves the permission bits, and 0600 means the
  // owner alone may read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST_F(LoginFlow, TheLoadingTextRestartsWithEachShowPanel) {
  Boot();
  AntiNetworkPanel* panel = Agent()->networkPanel();
  // Reads the text anew on each call, so the same label() follows the panel as it changes.
  auto label = [panel] { return panel->LoadTxt->GetComponentInChildren<pel::Text>(true)->text; };
  panel->ShowPanel();
  EXPECT_EQ(label(), "加载中.");
  // One frame past a second at 60 frames a second, enough for the second dot.
  Frames(60 + 1);
  EXPECT_EQ(label(), "加载中..");
  // 61 frames have run already; 119 more make 180.
  Frames(60 * 2 - 1);  // 3 s
  panel->HidePanel();
  EXPECT_FALSE(panel->isOpen());
  Frames(60 * 2);  // 5 s
  panel->ShowPanel();
  EXPECT_EQ(label(), "加载中.");
  Frames(60 * 9 + 30);  // 9.5 s after the second ShowPanel, 14.5 s after the first
  EXPECT_TRUE(panel->LoadTxt->activeSelf()) << "not ten seconds after the first ShowPanel";
  // 570 + 31 = 601 frames since the second ShowPanel, one past ten seconds, when the loading text
  // gives way to the no-network text.
  Frames(31);
  EXPECT_TRUE(panel->NetNotTxt->activeSelf());
  EXPECT_FALSE(panel->LoadTxt->activeSelf());
}

TEST_F(LoginFlow, APageClosedByTheBackActionStillLetsThePanelCloseAndTheLoginGoOn) {
  BootPastPrivacy();
  AntiRegisterPanel* panel = nullptr;
  // The predicate also fills in panel on each poll, so the pointer is set by the time the wait
  // succeeds.
  ASSERT_TRUE(RunUntil([this, &panel] { return (panel = Agent()->registerPanel())->isOpen(); }));
  ASSERT_NE(panel->curWebView.get(), nullptr);
  pel::Input::KeyDown("escape");  // the platform's back action
  Frames(2);
  EXPECT_EQ(panel->curWebView.get(), nullptr) << "the web view allowed its close and went";
  EXPECT_TRUE(panel->isOpen()) << "the panel stays until its own button";
  // The web view is already gone here, so the button has to close the panel without one.
  Press(kRegisterClose);
  EXPECT_FALSE(panel->isOpen());
  ASSERT_TRUE(RunUntil([this] { return Agent()->tipPanel()->isOpen(); }));
}

TEST_F(LoginFlow, AMenuUnloadedBeforeTheLoginAnswersOnlyLogs) {
  // A returning player whose login answers after the menu has gone.
  Boot();
  ASSERT_NE(Agent(), nullptr);
  std::string why;
  // The account goes straight into the kit's store, and the same pair is then stored as the
  // player's own, so the login finds a match and needs no registration. All of it must be in place
  // before the menu starts the login.
  ASSERT_TRUE(kits::Identity::Current().accounts().Add("back@test.pelmora.game", "abcdefghijklmnop", why)) << why;
  AntiConst::EmailID("back@test.pelmora.game");
  AntiConst::PwdID("abcdefghijklmnop");
  // This test never presses Continue, so the privacy panel must not stand in the way of the login.
  Vendor::IsPrivacy(false);
  Frames(95);  // the menu starts the login
  // The scene has to change while the answer is still outstanding; an answer that came during the
  // 95 frames would find its menu alive and the log line below would be missing.
  rt().LoadScene(1);
  ASSERT_TRUE(RunUntil([] { return AntiAddictionSDK::Instance().LoginFinished(); }, 60 * 5));
  EXPECT_TRUE(log_->Contains("[Menu] the compliance login finished after its menu was unloaded"));
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// The self-playing demo on a first run: from the menu through the privacy panel and every
// compliance panel, as a player would, into level 1.
class AutoplayFirstRun : public ComplianceTest {
 protected:
  void SetUp() override {
    ComplianceTest::SetUp();
    // Set before the test boots the menu, with every field but autoplay left at its default.
    LaunchRequest launch;
    launch.autoplay = true;
    LaunchRequest::Set(launch);
  }
};

TEST_F(AutoplayFirstRun, TapsThroughThePrivacyAndCompliancePanelsIntoTheFirstLevel) {
  // Plain Boot, as pressing Continue here would take the privacy step away from autoplay.
  Boot();
  Autoplay* autoplay = Globals::Instance()->GetComponent<Autoplay>();
  ASSERT_NE(autoplay, nullptr);
  EXPECT_EQ(rt().activeSceneIndex(), 0) << "autoplay alone starts in the menu";
  // Up to 3600 frames, a minute of game time, for the panels and the whole level. The component
  // found in the menu is still read after the level loads, so its Globals object must outlive the
  // scene change.
  ASSERT_TRUE(RunUntil([autoplay] { return !autoplay->runs().empty(); }, 60 * 60));
  EXPECT_TRUE(autoplay->runs()[0].completed);
  EXPECT_EQ(autoplay->runs()[0].levelIndex, 0);
  // The log lines show that autoplay itself got past each panel, which a completed level alone
  // would not prove.
  EXPECT_TRUE(log_->Contains("[Autoplay] accepted the privacy terms"));
  EXPECT_TRUE(log_->Contains("[Autoplay] closed the real-name registration page"));
  EXPECT_TRUE(log_->Contains("[Autoplay] accepted the compliance tip"));
  EXPECT_TRUE(AntiAddictionSDK::Instance().LoginFinished());
  EXPECT_EQ(kits::Identity::Current().loginStatus(), kits::LoginStatus::LoggedIn);
}

}  // namespace
}  // namespace pel::test
