#pragma once
// The real game as a child process of a test: headless, silent, its console output in a file,
// with a configuration of the test's own laid over the shipped resources.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"

extern char** environ;

namespace pel::test {

struct OutboxRow {
  std::string id, name, body;
};

// The outbox rows of a preferences file, oldest first, read as another process would.
inline std::vector<OutboxRow> ReadOutbox(const std::string& file) {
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

class GameProcess {
 public:
  explicit GameProcess(std::string folder) : folder_(std::move(folder)) {}
  ~GameProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Writes the resources laid over the shipped ones: the SDK configuration reporting to
  // serverAddress, and the play-time compliance login off (it would hold the menu).
  bool Prepare(const std::string& serverAddress) {
    namespace fs = std::filesystem;
    const std::string extra = resources();
    fs::create_directories(extra + "/Compliance");
    std::optional<std::string> shipped;
    for (const std::string& root : Resources::DefaultRoots())
      if (!shipped && fs::exists(root + "/VantuSDKConfig.json")) {
        std::ifstream in(root + "/VantuSDKConfig.json");
        shipped = std::string(std::istreambuf_iterator<char>(in), {});
      }
    if (!shipped) return false;
    nlohmann::ordered_json cfg = nlohmann::ordered_json::parse(*shipped);
    cfg["vantuServerAddress"] = serverAddress;
    std::ofstream(extra + "/VantuSDKConfig.json") << cfg.dump(2);
    std::ofstream(extra + "/Compliance/AntiSetting.json") << "{\"enabled\": false}";
    return true;
  }
  std::string resources() const { return folder_ + "/resources"; }
  std::string console() const { return folder_ + "/console.txt"; }

  // Starts the game with args after the program's path.
  bool Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {PELMORA_BINARY};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envs = {"PELMORA_REACHABILITY=lan", "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=offscreen"};
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    const std::string out = console();
    posix_spawn_file_actions_addopen(&io, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&io, 1, 2);
    const int spawned = posix_spawn(&pid_, argv[0], &io, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&io);
    return spawned == 0;
  }
  bool Signal(int sig) const { return pid_ > 0 && kill(pid_, sig) == 0; }
  // Waits for the game to end (killing it after the time limit); its wait status.
  std::optional<int> Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  std::string Console() const {
    std::ifstream in(console());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string folder_;
  pid_t pid_ = -1;
};

}  // namespace pel::test
