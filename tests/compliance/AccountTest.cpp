// The device account, the protected password, the resident ID check and the connectivity probe.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <set>
#include <thread>

#include "compliance/AntiConst.h"
#include "engine/core/Time.h"
#include "engine/platform/LoopbackServer.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Reachability.h"
#include "kits/compliance/ResidentId.h"
#include "kits/credentials/CredentialStore.h"
#include "tests/compliance/ComplianceTest.h"

namespace pel::test {
namespace {

// Each row is parsed once, and rows that only say false leave year, month and day at zero. The
// birth date is therefore compared only when the row is valid. An unexpected parse of a bad number
// fails on the has_value line alone.
TEST(ResidentId, ChecksTheMod112CharacterAndTheBirthDate) {
  struct Case {
    const char* number;
    bool valid;
    int year, month, day;
  } cases[] = {
      {"11010519491231002X", true, 1949, 12, 31},
      {"11010519491231002x", true, 1949, 12, 31},
      {"110105199003071239", true, 1990, 3, 7},
      {"110105199003071238", false},   // wrong check character
      {"11010519900307123", false},    // 17 characters
      {"1101051990030712391", false},  // 19
      {"11010519900230123X", false},   // no 30 February (and the check would be 2)
      {"440304201002301232", false},   // 30 February with a right check character
      {"1101A5199003071239", false},
      {"", false},
  };
  for (const Case& c : cases) {
    auto birth = kits::ResidentId::Parse(c.number);
    EXPECT_EQ(birth.has_value(), c.valid) << c.number;
    if (birth && c.valid) {
      EXPECT_EQ(birth->year, c.year);
      EXPECT_EQ(birth->month, c.month);
      EXPECT_EQ(birth->day, c.day);
    }
  }
  // The weighted digits of these 17 characters sum to 167, which leaves 2 modulo 11, and remainder
  // 2 is written as X.
  EXPECT_EQ(kits::ResidentId::CheckCharacter("11010519491231002"), 'X');
  // The age goes up on the birthday itself: one day before 1 June 2026 the person is still 17, on
  // that day 18.
  EXPECT_EQ(kits::ResidentId::AgeOn({2008, 6, 1}, 2026, 5, 31), 17);
  EXPECT_EQ(kits::ResidentId::AgeOn({2008, 6, 1}, 2026, 6, 1), 18);
}

using Account = ComplianceTest;

TEST_F(Account, PasswordsAreSixteenLettersFromTheSystemsRandomSource) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string p = AntiConst::GetRandPwdID(16);
    ASSERT_EQ(p.size(), 16u);
    for (char c : p) EXPECT_TRUE(c >= 'a' && c <= 'z') << p;
    seen.insert(p);
  }
  // A set drops duplicates, so 50 entries after 50 draws means that no password came twice.
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(AntiConst::GetRandPwdID(6).size(), 6u);
}

TEST_F(Account, TheEmailIsTheFileTimeAtTheConfiguredDomain) {
  EXPECT_FALSE(AntiConst::IsUserCreate());
  // The virtual clock starts at 1,700,000,000 s: file time = (s + 11644473600) * 10^7.
  const std::string email = AntiConst::GetRandEmailID();
  // 1,700,000,000 + 11,644,473,600 = 13,344,473,600 s, and times 10^7 that is the 18 digits before
  // the @. The match is exact, so the virtual clock must still stand at its start when the address
  // is made.
  EXPECT_EQ(email, "133444736000000000@test.pelmora.game");
  AntiConst::EmailID(email);
  EXPECT_TRUE(AntiConst::IsUserCreate());
}

TEST_F(Account, APasswordFromThePreferencesMovesIntoProtectedStorage) {
  // The e-mail comes first because the protected entry is stored under a key made from it
  // (PwdKeyFor).
  AntiConst::EmailID("old@test.pelmora.game");
  Prefs::SetString(AntiConst::kPwdKey, "oldpwd");  // an older installation's six letters
  // This read does the move: it returns the old value, and afterwards the preferences no longer
  // have the key.
  EXPECT_EQ(AntiConst::PwdID(), "oldpwd");
  EXPECT_FALSE(Prefs::HasKey(AntiConst::kPwdKey));
  Restart();  // the preferences file is closed: what is on disk now is all there is
  EXPECT_EQ(AllFiles(dataDir_).find("oldpwd"), std::string::npos);
  EXPECT_EQ(AntiConst::PwdID(), "oldpwd") << "read back from protected storage";
  EXPECT_EQ(kits::CredentialStore::CurrentBackend(), kits::CredentialStore::Backend::File);
  struct stat st {};
  ASSERT_EQ(::stat(kits::CredentialStore::FilePath().c_str(), &st), 0);
  // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
  // the owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  AntiConst::PwdID("newpasswordabcde");
  EXPECT_EQ(AntiConst::PwdID(), "newpasswordabcde");
  Restart();
  EXPECT_EQ(AntiConst::PwdID(), "newpasswordabcde") << "kept across runs";
}

TEST_F(Account, TheKitStoresOnlySaltedSlowHashesAndChecksThem) {
  kits::AccountStore& store = kits::Identity::Current().accounts();
  std::string why;
  ASSERT_TRUE(store.Add("a@test.pelmora.game", "secretletters", why));
  EXPECT_FALSE(store.Add("a@test.pelmora.game", "other", why)) << "one account per e-mail";
  // The first password still passes after the refused second Add, so a duplicate does not
  // overwrite the stored hash.
  EXPECT_TRUE(store.Check("a@test.pelmora.game", "secretletters").has_value());
  EXPECT_FALSE(store.Check("a@test.pelmora.game", "secretletterz").has_value());
  // This account is not added until the next line, so an unknown e-mail gives no value, just as a
  // wrong password does.
  EXPECT_FALSE(store.Check("b@test.pelmora.game", "secretletters").has_value());
  ASSERT_TRUE(store.Add("b@test.pelmora.game", "secretletters", why));
  // Both accounts have the same password, so only a salt of their own can make the hashes differ.
  EXPECT_NE(store.Find("a@test.pelmora.game")->hash, store.Find("b@test.pelmora.game")->hash) << "salted";
  EXPECT_GE(store.Find("a@test.pelmora.game")->iterations, 10000);
  EXPECT_EQ(AllFiles(dataDir_).find("secretletters"), std::string::npos);
}

// Runs where a session bus offers a secret service (a desktop; CI under dbus-run-session with
// gnome-keyring): the password then lives there and no file holds it.
class SecretService : public ComplianceTest {
 protected:
  void SetUp() override {
    ComplianceTest::SetUp();
    // Cleared after the base set-up and before a test asks for the backend, so that the choice can
    // fall on the session bus.
    unsetenv("PELMORA_CREDENTIALS");
  }
};

TEST_F(SecretService, KeepsThePasswordOutOfTheDataFolder) {
  if (kits::CredentialStore::CurrentBackend() != kits::CredentialStore::Backend::SecretService) {
    // CI runs this case on a session bus of its own and asks for it.
    if (std::getenv("PELMORA_REQUIRE_SECRET_SERVICE")) FAIL() << "no secret service on the session bus";
    GTEST_SKIP() << "no secret service on the session bus";
  }
  AntiConst::EmailID("keyring@test.pelmora.game");
  Prefs::SetString(AntiConst::kPwdKey, "fromtheprefs");
  EXPECT_EQ(AntiConst::PwdID(), "fromtheprefs");
  EXPECT_FALSE(Prefs::HasKey(AntiConst::kPwdKey));
  AntiConst::PwdID("secretservicepwd");
  Restart();
  EXPECT_EQ(AntiConst::PwdID(), "secretservicepwd");
  EXPECT_FALSE(std::filesystem::exists(kits::CredentialStore::FilePath()));
  EXPECT_EQ(AllFiles(dataDir_).find("secretservicepwd"), std::string::npos);
  // The entry lives in the secret service and would outlast the data folder, so the test erases it
  // by its key and checks that it is gone.
  const std::string key = AntiConst::PwdKeyFor("keyring@test.pelmora.game");
  EXPECT_TRUE(kits::CredentialStore::Erase(key));
  EXPECT_FALSE(kits::CredentialStore::Read(key).has_value());
}

TEST_F(SecretService, AMovedDataFolderStillFindsItsPasswordAndTwoFoldersKeepTheirOwn) {
  if (kits::CredentialStore::CurrentBackend() != kits::CredentialStore::Backend::SecretService) {
    if (std::getenv("PELMORA_REQUIRE_SECRET_SERVICE")) FAIL() << "no secret service on the session bus";
    GTEST_SKIP() << "no secret service on the session bus";
  }
  AntiConst::EmailID("moved@test.pelmora.game");
  ASSERT_TRUE(AntiConst::PwdID("movedfolderpassw"));
  // The runtime goes before the rename so that nothing holds the folder's files open, and the next
  // one is built only after dataDir_ names the new place.
  runtime_.reset();
  const std::string moved = dataDir_ + "-moved";
  std::filesystem::rename(dataDir_, moved);
  dataDir_ = moved;
  runtime_ = std::make_unique<Runtime>(Options());
  EXPECT_EQ(AntiConst::PwdID(), "movedfolderpassw") << "the lookup does not name the folder";
  // Another installation of the same user, in a folder of its own, with an account of its own.
  runtime_.reset();
  const std::string other = MakeTempDir("pelmora-test-other-");
  const std::string first = dataDir_;
  dataDir_ = other;
  runtime_ = std::make_unique<Runtime>(Options());
  AntiConst::EmailID("other@test.pelmora.game");
  ASSERT_TRUE(AntiConst::PwdID("otherfolderpassw"));
  runtime_.reset();
  dataDir_ = first;
  runtime_ = std::make_unique<Runtime>(Options());
  // Two entries now exist side by side under keys made from different e-mails. Back in the first
  // folder, the stored e-mail leads to the first password again.
  EXPECT_EQ(AntiConst::PwdID(), "movedfolderpassw") << "the other installation did not replace it";
  for (const char* email : {"moved@test.pelmora.game", "other@test.pelmora.game"})
    kits::CredentialStore::Erase(AntiConst::PwdKeyFor(email));
  std::error_code ec;
  // dataDir_ names the first folder again, so the second one has to be removed here.
  std::filesystem::remove_all(other, ec);
}

struct NoopComponent : Component {};

TEST_F(Account, InitSDKTwiceMakesOneAgent) {
  AntiAddictionSDK::Instance().InitSDK();
  AntiAddictionAgent* first = Agent();
  ASSERT_NE(first, nullptr);
  AntiAddictionSDK::Instance().InitSDK();
  EXPECT_EQ(Agent(), first);
  // Agent() could return the first of two, so the agents in the scene are counted as well.
  EXPECT_EQ(rt().FindObjectsOfType<AntiAddictionAgent>().size(), 1u);
}

TEST_F(Account, AnEmptyProbeAddressSkipsTheCheckEvenWithoutNetwork) {
  Reachability::Override(NotReachable);
  int calls = 0;
  GameObject* host = rt().CreateObject("host");
  // The callback counts either verdict. With no network a configured address would fail at once,
  // so zero calls shows that the empty address is looked at first.
  AntiConst::CheckChinaNetwork(host->AddComponent<NoopComponent>(), [&calls](bool) { ++calls; });
  Frames(30);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(log_->Contains("the connectivity check is skipped"));
}

// A loopback probe answering 200, 204, or 200 after 7 s.
class Connectivity : public ComplianceTest {
 protected:
  void SetUp() override {
    server_->Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
    server_->Get("/empty", [](const httplib::Request&, httplib::Response& r) { r.status = 204; });
    server_->Get("/slow", [this](const httplib::Request&, httplib::Response& r) {
      // 70 sleeps of 100 ms make the 7 s. The flag is read between them so that tear-down need not
      // wait for the whole delay.
      for (int i = 0; i < 70 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      r.set_content("late", "text/plain");
    });
    // The server starts before the base set-up because Options() writes its port into the settings
    // the runtime is built with.
    ASSERT_TRUE(server_.Start());
    port_ = server_.port();
    ComplianceTest::SetUp();
  }
  void TearDown() override {
    ComplianceTest::TearDown();
    // Raised before Stop() so that a handler still in /slow leaves its loop after at most one more
    // 100 ms sleep.
    stopping_ = true;
    server_.Stop();
    std::error_code ec;
    std::filesystem::remove_all(settingsDir_, ec);
  }
  RuntimeOptions Options() override {
    RuntimeOptions o = ComplianceTest::Options();
    // Options() runs again for each new runtime: the folder is made once, while the settings file
    // is rewritten with the current probePath_.
    if (settingsDir_.empty()) settingsDir_ = MakeTempDir("pelmora-probe-");
    std::filesystem::create_directories(settingsDir_ + "/Compliance");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before a runtime reads it.
    std::ofstream(settingsDir_ + "/Compliance/AntiSetting.json")
        << "{\"enabled\": true, \"probeAddress\": \"http://127.0.0.1:" << port_ << probePath_ << "\"}";
    // Placed first so that this file is found ahead of one of the same name in the other roots.
    o.resourceRoots.insert(o.resourceRoots.begin(), settingsDir_);
    return o;
  }
  // Runs the check; the number of failure callbacks after seconds of real time.
  int Check(const std::string& path, double seconds) {
    // Set before Restart(), which builds the runtime from the settings file that names this path.
    // The host is created afterwards because objects of the old runtime are gone.
    probePath_ = path;
    Restart();
    GameObject* host = rt().CreateObject("host");
    failures_ = 0;
    // Only a false verdict adds to the count, so 0 means either a pass or no answer within the
    // given seconds.
    AntiConst::CheckChinaNetwork(host->AddComponent<EmptyComponent>(), [this](bool ok) { failures_ += ok ? 0 : 1; });
    // Waits in real time because the answer comes over a real socket. It ends at the first
    // failure, while a passing probe uses up the whole wait.
    RunUntilReal([this] { return failures_ > 0; }, seconds);
    return failures_;
  }
  struct EmptyComponent : Component {};

  LoopbackServer server_;
  int port_ = 0;
  // Atomic because the test's thread sets it while a server thread reads it.
  std::atomic<bool> stopping_{false};
  std::string settingsDir_, probePath_ = "/ok";
  int failures_ = 0;
};

TEST_F(Connectivity, OnlyA200InTimePasses) {
  EXPECT_EQ(Check("/ok", 1.5), 0);
  // A 204 is also a success status, yet it counts as a failure: the probe wants exactly 200.
  EXPECT_EQ(Check("/empty", 3), 1);
  EXPECT_EQ(Check("/slow", 8), 1) << "an answer after 7 s is past the 6 s time-out";
}

TEST_F(Connectivity, AFailedProbeBesideTheLoginShowsTheNetworkTipWhoseAcceptQuits) {
  // The set-up has already built a runtime with the default /ok, so the new path needs a restart
  // to take effect.
  probePath_ = "/empty";
  Restart();
  BootPastPrivacy();
  AntiMessageTipPanel* tip = Agent()->messageTipPanel();
  ASSERT_TRUE(RunUntilReal([tip] { return tip->isOpen(); }, 5));
  EXPECT_EQ(tip->titleTxt->text, "游戏温馨提示");
  EXPECT_EQ(tip->messageTxt->text, "游戏网络有问题，请检查你的网络");
  // The login carries on beside it.
  EXPECT_TRUE(RunUntil([this] { return Count("register-result") == 1; }));
  // Checked before the press, so that the quit seen afterwards can only come from accepting the
  // tip.
  EXPECT_FALSE(rt().quitRequested());
  Press(kMessageAccept);
  EXPECT_TRUE(rt().quitRequested());
}

TEST_F(Connectivity, NoReachabilityFailsBeforeTheCallReturns) {
  Reachability::Override(NotReachable);
  int failures = 0;
  GameObject* host = rt().CreateObject("host");
  AntiConst::CheckChinaNetwork(host->AddComponent<EmptyComponent>(), [&failures](bool ok) { failures += ok ? 0 : 1; });
  // No frame runs between the call and this line, so the callback must have come from inside the
  // call itself.
  EXPECT_EQ(failures, 1);
}

}  // namespace
}  // namespace pel::test
