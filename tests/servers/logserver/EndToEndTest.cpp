// The game itself, headless, sending its records to the real server on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "LogServerFixture.h"
#include "servers/logserver/Clock.h"
#include "servers/logserver/RecordStore.h"
#include "support/Files.h"

extern char** environ;

namespace pel::logserver::test {
namespace {

namespace fs = std::filesystem;

// Runs the game with the given arguments, its output into a file; returns the exit status.
int RunGame(std::vector<std::string> args, const std::string& outputFile) {
  args.insert(args.begin(), PEL_GAME_BINARY);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=offscreen", "PELMORA_NO_BROWSER=1",
                                      "PELMORA_REACHABILITY=lan"};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("SDL_", 0) != 0 && entry.rfind("PELMORA_", 0) != 0) envText.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using pel::test::ReadFile;

TEST(EndToEnd, AHeadlessAutoplayRunShowsItsLevelsInTheFunnel) {
  PEL_STORE_OR_SKIP(db, "sqlite");
  ServerProcess server(db);
  const fs::path dir = fs::path(db.substr(7)).parent_path() / ("game-" + std::to_string(server.port()));
  fs::create_directories(dir / "resources");
  fs::create_directories(dir / "data");

  // The shipped configuration, pointed at this server's port.
  auto config = nlohmann::ordered_json::parse(
      ReadFile(fs::path(PEL_PROJECT_DIR) / "resources" / "VantuSDKConfig.json"));
  EXPECT_EQ(config["vantuServerAddress"], "http://127.0.0.1:8318");
  EXPECT_EQ(config["vantuServerProject"], "pelmora");
  config["vantuServerAddress"] = "http://127.0.0.1:" + std::to_string(server.port());
  std::ofstream(dir / "resources" / "VantuSDKConfig.json") << config.dump(2);

  // First start: through the menu, where the player accepts the privacy terms and the SDK
  // starts. Second start: autoplay of the first levels with the consent stored.
  std::ofstream(dir / "consent.jsonl") << R"({"frame":150,"op":"press","path":"Canvas/PrivacyPanel/Card/Continue"})"
                                          "\n"
                                       << R"({"frame":300,"op":"quit"})"
                                          "\n";
  const std::string log = (dir / "game.log").string();
  const std::vector<std::string> common = {"--headless", "--resources", (dir / "resources").string(), "--data-dir",
                                           (dir / "data").string()};
  auto withCommon = [&](std::vector<std::string> args) {
    args.insert(args.end(), common.begin(), common.end());
    return args;
  };
  ASSERT_EQ(RunGame(withCommon({"--frames", "400", "--script", (dir / "consent.jsonl").string()}), log), 0)
      << ReadFile(log);
  ASSERT_EQ(RunGame(withCommon({"--autoplay", "--frames", "2000"}), log), 0) << ReadFile(log);
  const std::string output = ReadFile(log);
  // The requests started at quit may not be answered before the process ends; the records wait
  // in the client's outbox and go at the next start, which this third one is.
  ASSERT_EQ(RunGame(withCommon({"--frames", "1500"}), log), 0) << ReadFile(log);
  for (int level = 1; level <= 3; ++level) {
    ASSERT_NE(output.find("[Autoplay] level " + std::to_string(level) + " completed"), std::string::npos) << output;
  }

  // Every record the game made arrived once, under one player.
  auto store = OpenRecordStore(db);
  std::set<std::string> ids, players;
  std::map<std::string, int> kinds;
  int datedBeforeReceipt = 0;
  store->ForEachInRange("pelmora", 0, INT64_MAX, [&](const StoredRecord& r) {
    EXPECT_TRUE(ids.insert(r.recordId).second) << r.recordId;
    // Each record is dated when the game made it: a moment (the trickle, the next start)
    // before it arrived.
    EXPECT_LE(r.datedAt, r.receivedAt);
    EXPECT_GE(r.datedAt, r.receivedAt - 10 * 60 * 1000);
    datedBeforeReceipt += r.datedAt < r.receivedAt;  // a record dated by receipt has the two equal
    players.insert(r.uuid);
    ++kinds[r.name];
  });
  EXPECT_EQ(players.size(), 1u);
  EXPECT_GE(datedBeforeReceipt * 2, static_cast<int>(ids.size()));
  EXPECT_GE(kinds["register"], 2);
  EXPECT_GE(kinds["login"], 2);
  EXPECT_GE(kinds["event"], 6);
  EXPECT_EQ(ReadFile(log).find("Status Code: 4"), std::string::npos) << ReadFile(log);

  const std::string today = DayToDate(DayOfMillis(NowMillis()));
  auto client = server.Client();
  auto res = client->Get(("/api/report?from=" + today + "&to=" + today).c_str(),
                         {{"Authorization", "Bearer test-report-token"}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const auto report = nlohmann::json::parse(res->body);
  ASSERT_GE(report["levels"].size(), 3u) << report["levels"].dump();
  for (int level = 1; level <= 3; ++level) {
    const auto& row = report["levels"][static_cast<size_t>(level - 1)];
    EXPECT_EQ(row["level"], level);
    EXPECT_EQ(row["started"], 1);
    EXPECT_EQ(row["finished"], 1);
    EXPECT_GT(row["medianSeconds"].get<double>(), 0.0);
  }
  EXPECT_EQ(report["installs"], 1);
  EXPECT_EQ(report["versions"][0]["players"], 1);

  auto page = client->Get(("/?from=" + today + "&to=" + today).c_str(),
                          {{"Authorization", "Bearer test-report-token"}});
  ASSERT_TRUE(page);
  ASSERT_EQ(page->status, 200);
  for (int level = 1; level <= 3; ++level) {
    EXPECT_NE(page->body.find("<tr><td>Level " + std::to_string(level) + "</td><td>1</td><td>1</td>"),
              std::string::npos)
        << "level " << level;
  }
}

}  // namespace
}  // namespace pel::logserver::test
