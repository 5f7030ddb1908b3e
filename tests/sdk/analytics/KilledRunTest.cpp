// A real game process, killed with SIGKILL in the middle of a level while its log server is
// unreachable, leaves its records in the outbox; the next start delivers them, each once and in
// the order they were made, before its own "register".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "AnalyticsTest.h"
#include "engine/core/Resources.h"

extern char** environ;

namespace pel::test {
namespace {
namespace fs = std::filesystem;

struct OutboxRow {
  std::string id, name, body;
};

// The outbox rows of the preferences file, oldest first, read as another process would.
std::vector<OutboxRow> ReadOutbox(const std::string& file) {
  std::vector<OutboxRow> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id, name, body FROM analytics_outbox ORDER BY seq", -1, &st, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                       reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                       reinterpret_cast<const char*>(sqlite3_column_text(st, 2))});
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

bool HasStartStage(const std::vector<OutboxRow>& rows) {
  for (const OutboxRow& r : rows)
    if (r.body.find("\"start_stage\"") != std::string::npos) return true;
  return false;
}

class KilledRun : public AnalyticsTest {
 protected:
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(aside_, ec);
    AnalyticsTest::TearDown();
  }
  pid_t child_ = -1;
  std::string aside_ = MakeTempDir("pelmora-killed-run-");
};

TEST_F(KilledRun, AGameKilledMidLevelDeliversItsOutboxOnTheNextStart) {
  // The child's configuration: the shipped one, with a server address nothing listens on.
  const std::string extra = aside_ + "/resources";
  fs::create_directories(extra);
  std::optional<std::string> shipped;
  for (const std::string& root : Resources::DefaultRoots())
    if (!shipped && fs::exists(root + "/VantuSDKConfig.json")) {
      std::ifstream in(root + "/VantuSDKConfig.json");
      shipped = std::string(std::istreambuf_iterator<char>(in), {});
    }
  ASSERT_TRUE(shipped);
  nlohmann::ordered_json cfg = nlohmann::ordered_json::parse(*shipped);
  cfg["vantuServerAddress"] = "http://127.0.0.1:" + std::to_string(ClosedPort());
  std::ofstream(extra + "/VantuSDKConfig.json") << cfg.dump(2);
  // The play-time compliance login would hold the menu; this run is about the outbox.
  fs::create_directories(extra + "/Compliance");
  std::ofstream(extra + "/Compliance/AntiSetting.json") << "{\"enabled\": false}";
  // Past the health notice and the privacy panel (which starts the SDK), then into level 1.
  const std::string script = aside_ + "/script.jsonl";
  std::ofstream(script) << "{\"frame\":100,\"op\":\"press\",\"path\":\"Canvas/PrivacyPanel/Card/Continue\"}\n"
                           "{\"frame\":120,\"op\":\"press\",\"path\":\"Canvas/Menu/PlayButton\"}\n";

  const std::string data = dataDir_;
  std::vector<std::string> args = {PELMORA_BINARY, "--headless",  "--frames", "100000000", "--data-dir",
                                   data,           "--resources", extra,      "--script",  script};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envs = {"PELMORA_REACHABILITY=lan", "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=offscreen"};
  for (char** e = environ; *e; ++e) envs.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The game's own console output goes to a file beside it.
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  const std::string console = aside_ + "/console.txt";
  posix_spawn_file_actions_addopen(&io, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&io, 1, 2);
  const int spawned = posix_spawn(&child_, argv[0], &io, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&io);
  ASSERT_EQ(spawned, 0);

  // Wait until the level has started and its start event is in the outbox, then kill the game.
  const std::string prefs = data + "/prefs.sqlite";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(fs::exists(prefs) && HasStartStage(ReadOutbox(prefs))) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(kill(child_, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child_, &status, 0), child_);
  child_ = -1;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the game ended by itself";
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

}  // namespace
}  // namespace pel::test
