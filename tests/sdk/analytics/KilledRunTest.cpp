// The real game as a child process: killed with SIGKILL mid-level while its log server is
// unreachable, it leaves its records in the outbox and the next start delivers them, each once
// and in order, before its own "register"; ended with SIGTERM or SIGINT, it quits as a closed
// window does and sends them then; never given the player's consent, it keeps every event and
// the user id out of its data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "AnalyticsTest.h"
#include "GameProcess.h"
#include "sdk/core/VantuSDKConst.h"

namespace pel::test {
namespace {
namespace fs = std::filesystem;

// Past the health notice and the privacy panel (which starts the SDK), then into level 1.
constexpr const char* kIntoLevelOne =
    "{\"frame\":100,\"op\":\"press\",\"path\":\"Canvas/PrivacyPanel/Card/Continue\"}\n"
    "{\"frame\":120,\"op\":\"press\",\"path\":\"Canvas/Menu/PlayButton\"}\n";

bool HasStartStage(const std::vector<OutboxRow>& rows) {
  for (const OutboxRow& r : rows)
    if (r.body.find("\"start_stage\"") != std::string::npos) return true;
  return false;
}

class KilledRun : public AnalyticsTest {
 protected:
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(aside_, ec);
    AnalyticsTest::TearDown();
  }
  std::string aside_ = MakeTempDir("pelmora-killed-run-");
};

TEST_F(KilledRun, AGameKilledMidLevelDeliversItsOutboxOnTheNextStart) {
  // The child reports to a server address nothing listens on.
  GameProcess game(aside_);
  ASSERT_TRUE(game.Prepare("http://127.0.0.1:" + std::to_string(ClosedPort())));
  const std::string script = aside_ + "/script.jsonl";
  std::ofstream(script) << kIntoLevelOne;
  const std::string data = dataDir_;
  ASSERT_TRUE(game.Start({"--headless", "--frames", "100000000", "--data-dir", data, "--resources", game.resources(),
                          "--script", script}));

  // Wait until the level has started and its start event is in the outbox, then kill the game.
  const std::string prefs = data + "/prefs.sqlite";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(fs::exists(prefs) && HasStartStage(ReadOutbox(prefs))) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(game.Signal(SIGKILL));
  const std::optional<int> status = game.Wait();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << "the game ended by itself";
  const std::vector<OutboxRow> left = ReadOutbox(prefs);
  ASSERT_TRUE(HasStartStage(left));
  ASSERT_GE(left.size(), 3u);
  EXPECT_EQ(left[0].name, "register");
  EXPECT_EQ(left[1].name, "login");

  // The next start of the game on the same data folder, with its server up.
  RestartWith(server_.Address());
  VantuSDK::Init();
  for (int s = 0; s < 60 && server_.Stored().size() < left.size() + 2; ++s) SettledSeconds(1);
  const std::vector<ReceivedRecord> got = server_.Stored();
  ASSERT_EQ(got.size(), left.size() + 2);
  for (std::size_t i = 0; i < left.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].recordId, left[i].id);
    EXPECT_EQ(got[i].name, left[i].name);
    EXPECT_EQ(got[i].body, left[i].body);
  }
  EXPECT_EQ(got[left.size()].name, "register");
  EXPECT_EQ(got[left.size() + 1].name, "login");
  EXPECT_EQ(server_.Requests(), static_cast<int>(got.size())) << "each record sent once";
}

TEST_F(KilledRun, AGameEndedBySigtermOrSigintMidLevelSendsItsRecordsAsItQuits) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    const std::string data = MakeTempDir("pelmora-signal-");
    GameProcess game(aside_);
    ASSERT_TRUE(game.Prepare(server_.Address()));
    const std::string script = aside_ + "/script.jsonl";
    std::ofstream(script) << kIntoLevelOne;
    const std::size_t before = server_.Stored().size();
    ASSERT_TRUE(game.Start({"--headless", "--frames", "100000000", "--data-dir", data, "--resources", game.resources(),
                            "--script", script}));
    // Mid-level, with records still waiting for the one-a-second sending.
    const std::string prefs = data + "/prefs.sqlite";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<OutboxRow> waiting;
    while (!HasStartStage(waiting) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (fs::exists(prefs)) waiting = ReadOutbox(prefs);
    }
    ASSERT_TRUE(HasStartStage(waiting));
    ASSERT_TRUE(game.Signal(sig));
    const std::optional<int> status = game.Wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "ended through the quit, not by the signal";
    EXPECT_NE(game.Console().find(sig == SIGTERM ? "[App] SIGTERM: quitting" : "[App] SIGINT: quitting"),
              std::string::npos);

    EXPECT_TRUE(ReadOutbox(prefs).empty()) << "the next start finds nothing left";
    std::map<std::string, int> stored;
    for (std::size_t i = before; i < server_.Stored().size(); ++i) ++stored[server_.Stored()[i].recordId];
    for (const OutboxRow& r : waiting) EXPECT_EQ(stored[r.id], 1) << r.name << " " << r.body;
    std::error_code ec;
    fs::remove_all(data, ec);
  }
}

TEST_F(KilledRun, WithoutConsentNoFileInTheDataFolderHoldsAnEventOrTheUserId) {
  // The user id this device would get, made in the test's own folder.
  const std::string userId = VantuSDK::GetUserId();
  ASSERT_EQ(userId.size(), 32u);
  const std::string data = MakeTempDir("pelmora-no-consent-");
  GameProcess game(aside_);
  ASSERT_TRUE(game.Prepare(server_.Address()));
  ASSERT_TRUE(game.Start({"--headless", "--level", "1", "--autoplay", "--frames", "1500", "--data-dir", data,
                          "--resources", game.resources()}));
  const std::optional<int> status = game.Wait();
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << game.Console();
  ASSERT_NE(game.Console().find("Trace Event: [end_stage]"), std::string::npos) << "levels were played";

  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    SCOPED_TRACE(entry.path().string());
    for (const std::string& held :
         {std::string("start_stage"), std::string("end_stage"), userId, std::string(VantuSDKConst::VANTU_USER_ID)})
      EXPECT_EQ(bytes.find(held), std::string::npos) << held;
  }
  EXPECT_GT(files, 0) << "the run kept its progress and log";
  EXPECT_EQ(server_.Requests(), 0) << "nothing is sent either";
  std::error_code ec;
  fs::remove_all(data, ec);
}

}  // namespace
}  // namespace pel::test
