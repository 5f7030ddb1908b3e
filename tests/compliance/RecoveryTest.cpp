// A data folder moved, copied, damaged or refused by the service never locks the player out:
// each case starts from a real folder left by a first run, damages it as a player's machine
// might, and plays the next run through the real frame loop as far as the level select's Play.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "compliance/AntiConst.h"
#include "engine/platform/Prefs.h"
#include "kits/credentials/CredentialStore.h"
#include "services/SoundManager.h"
#include "tests/compliance/ComplianceTest.h"

namespace pel::test {
namespace {

namespace fs = std::filesystem;

class Recovery : public ComplianceTest {
 public:  // the cases' damage reaches into the fixture
  using ComplianceTest::dataDir_;
  void TearDown() override {
    ComplianceTest::TearDown();
    std::error_code ec;
    for (const std::string& d : extraDirs_) fs::remove_all(d, ec);
  }
  // Runs game time in large frames (the heartbeat waits in game seconds).
  void Play(double seconds) {
    for (double t = 0; t < seconds; t += 0.5) rt().Frame(0.5);
  }
  std::string File(const std::string& name) const { return dataDir_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string RandomBytes(std::size_t n) {
    std::mt19937 gen(7);
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(gen() & 0xff);
    return out;
  }
  // Replaces the first `"key": <value>` of the account file's text.
  void EditAccountField(const std::string& key, const std::string& value) {
    const std::string path = File("compliance-accounts.json");
    std::string text = Read(path);
    const std::size_t at = text.find("\"" + key + "\":");
    ASSERT_NE(at, std::string::npos) << key;
    const std::size_t from = at + key.size() + 3;
    const std::size_t end = text.find_first_of(",\n}", from);
    text.replace(from, end - from, " " + value);
    Write(path, text);
  }

  // Plays the panels as a player would (closing the page without registering) until the menu
  // is free, or limit frames have run.
  bool PlayToMenu(int limit = 60 * 30) {
    for (int i = 0; i < limit; ++i) {
      AntiAddictionAgent* agent = Agent();
      if (AntiAddictionSDK::Instance().LoginFinished() && AntiAddictionSDK::GameEventEnabled() && agent &&
          !agent->networkPanel()->isOpen())
        return true;
      if (GameObject* p = rt().FindByPath("Canvas/PrivacyPanel"); p && p->activeInHierarchy())
        Press("Canvas/PrivacyPanel/Card/Continue");
      else if (agent && agent->messageTipPanel()->isOpen()) Press(kMessageAccept);
      else if (agent && agent->tipPanel()->isOpen()) Press(kTipAccept);
      else if (agent && agent->registerPanel()->isOpen()) Press(kRegisterClose);
      else Frames(1);
    }
    return false;
  }
  // The first run: an unverified account that has played a while today.
  void FirstRunThatPlayed() {
    Boot();
    ASSERT_TRUE(PlayToMenu());
    Play(260);  // heartbeats at 0 s and 250 s
    email_ = AntiConst::EmailID();
    used_ = kits::Identity::Current().UsedToday();
    ASSERT_FALSE(email_.empty());
    ASSERT_GT(used_, 200);
  }
  // The menu's Play leads into a level.
  void ExpectPlayable() {
    ASSERT_NE(SoundManager::instance().MusicSource(), nullptr);
    EXPECT_TRUE(SoundManager::instance().MusicSource()->isPlaying());
    Press("Canvas/Menu/PlayButton");
    EXPECT_TRUE(RunUntil([this] { return rt().activeSceneIndex() == 1; }, 60 * 5)) << "the menu's Play starts a level";
  }
  int NewAccounts(const ScopedTraceCapture& trace) const {
    int n = 0;
    for (const TraceRecord& r : trace.OfKind("anti")) n += r.Text("op") == "new-account";
    return n;
  }

  std::string email_;
  double used_ = 0;
  std::vector<std::string> extraDirs_;
  bool wrongPassword_ = false;
};

struct Case {
  const char* name;
  // Run on the closed folder; may move the test to another folder (the new one is returned).
  std::function<void(Recovery&)> damage;
  bool newAccount;   // a fresh device account is made and registered
  const char* logs;  // a line of the next run's log says so (empty: no warning needed)
};

TEST_F(Recovery, NoMovedCopiedDamagedOrRefusedFileLocksThePlayerOutOrGivesAllowanceBack) {
  const std::vector<Case> cases = {
      {"moved folder",
       [](Recovery& t) {
         const std::string moved = t.dataDir_ + "-moved";
         fs::rename(t.dataDir_, moved);
         t.dataDir_ = moved;
       },
       false, ""},
      {"copied folder",
       [](Recovery& t) {
         const std::string copy = t.dataDir_ + "-copy";
         fs::copy(t.dataDir_, copy, fs::copy_options::recursive);
         t.extraDirs_.push_back(t.dataDir_);
         t.dataDir_ = copy;
       },
       false, ""},
      {"credentials.bin readable by others", [](Recovery& t) { ::chmod(t.File("credentials.bin").c_str(), 0644); },
       false, "credentials.bin could be read by others (mode 644); it is set back to 0600"},
      {"deleted credentials.bin", [](Recovery& t) { fs::remove(t.File("credentials.bin")); }, true,
       "is missing or cannot be read"},
      {"truncated credentials.bin",
       [](Recovery& t) {
         const std::string text = Read(t.File("credentials.bin"));
         Write(t.File("credentials.bin"), text.substr(0, text.size() / 2));
       },
       true, "credentials.bin is unreadable"},
      {"random credentials.bin", [](Recovery& t) { Write(t.File("credentials.bin"), RandomBytes(300)); }, true,
       "credentials.bin is unreadable"},
      {"non-hex salt", [](Recovery& t) { t.EditAccountField("salt", "\"zz11223344556677889900aabbccddee\""); }, true,
       "\"salt\" is wrong"},
      {"text iterations", [](Recovery& t) { t.EditAccountField("iterations", "\"10000\""); }, true,
       "\"iterations\" is wrong"},
      {"random account file", [](Recovery& t) { Write(t.File("compliance-accounts.json"), RandomBytes(500)); }, true,
       "the file is not an object"},
      {"empty account file", [](Recovery& t) { Write(t.File("compliance-accounts.json"), ""); }, true,
       "the file is empty"},
      {"tampered usage", [](Recovery& t) { t.EditAccountField("usageSeconds", "-5"); }, false,
       "\"usageSeconds\" is wrong"},
      {"random device play time", [](Recovery& t) { Write(t.File("compliance-device.json"), RandomBytes(40)); }, false,
       "compliance-device.json is damaged"},
      {"refused login (a password the service does not know)",
       [](Recovery& t) {
         // A wrong password in protected storage needs the runtime's folder: set on the next run.
         t.wrongPassword_ = true;
       },
       true, "the login of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wrongPassword_ = false;
    ASSERT_NO_FATAL_FAILURE(FirstRunThatPlayed());
    runtime_.reset();  // the first run ends: everything is on disk
    c.damage(*this);
    runtime_ = std::make_unique<Runtime>(Options());
    Started();
    if (wrongPassword_) {
      ASSERT_TRUE(AntiConst::PwdID("notthepassword"));
    }
    ScopedTraceCapture next;
    log_->Clear();
    Boot();
    bool reached = PlayToMenu();
    if (!reached) {  // the next run may be the one that finds its way in
      Restart();
      Boot();
      reached = PlayToMenu();
    }
    ASSERT_TRUE(reached) << "the player reaches the menu";
    if (*c.logs) {
      EXPECT_TRUE(log_->Contains(c.logs)) << "the log says what happened";
    }
    EXPECT_EQ(NewAccounts(next) > 0, c.newAccount);
    if (c.newAccount) {
      EXPECT_NE(AntiConst::EmailID(), email_);
      EXPECT_TRUE(log_->Contains("a new device account is made"));
      // The note after the page counts the device's play time: 3600 s less the 250 s played.
      EXPECT_TRUE(log_->Contains("56 minutes of today's play are left"));
    } else {
      EXPECT_EQ(AntiConst::EmailID(), email_) << "the same account logs straight in";
    }
    EXPECT_EQ(kits::Identity::Current().sessionEmail(), AntiConst::EmailID());
    EXPECT_GE(kits::Identity::Current().UsedToday(), used_ - 1) << "no allowance is given back";
    struct stat st {};
    if (::stat(kits::CredentialStore::FilePath().c_str(), &st) == 0) {
      EXPECT_EQ(st.st_mode & 0777, 0600);
    }
    ExpectPlayable();
    // A clean folder for the next case.
    runtime_.reset();
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
    fs::create_directories(dataDir_);
    runtime_ = std::make_unique<Runtime>(Options());
    Started();
  }
}

}  // namespace
}  // namespace pel::test
