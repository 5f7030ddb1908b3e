// A server a test starts never outlives the test program, however the program ends: a server
// left behind keeps running and holds the test runner's output pipe open, so the runner waits
// for it forever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "LogServerFixture.h"

extern char** environ;

namespace pel::logserver::test {
namespace {

constexpr const char* kHelperDb = "PEL_LIFETIME_HELPER_DB";
constexpr const char* kHelperFd = "PEL_LIFETIME_HELPER_FD";

// Whether the process exists and has not ended (an ended one may wait as a zombie to be reaped).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

TEST(ServerLifetime, AServerEndsWithATestProgramThatIsKilled) {
  if (const char* db = std::getenv(kHelperDb)) {
    // The helper run: start a server, say its process id, and be killed as at a time-out.
    const int fd = std::atoi(std::getenv(kHelperFd));
    fcntl(fd, F_SETFD, FD_CLOEXEC);  // the server must not hold the answer pipe
    ServerProcess server(db);
    const std::string pid = std::to_string(server.pid()) + "\n";
    if (write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) _exit(3);
    kill(getpid(), SIGKILL);
  }
  PEL_STORE_OR_SKIP(db, "sqlite");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  envText.push_back(std::string(kHelperDb) + "=" + db);
  envText.push_back(std::string(kHelperFd) + "=" + std::to_string(out[1]));
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=ServerLifetime.AServerEndsWithATestProgramThatIsKilled";
  char* argv[] = {self.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t helper = -1;
  ASSERT_EQ(posix_spawn(&helper, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  std::string said;
  char buf[64];
  for (ssize_t n; said.find('\n') == std::string::npos && (n = read(out[0], buf, sizeof buf)) > 0;)
    said.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(helper, &status, 0), helper);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the helper started its server and was killed";
  const pid_t server = static_cast<pid_t>(std::atol(said.c_str()));
  ASSERT_GT(server, 0) << said;

  // The kill reaches the server at once; allow a slow machine a while to deliver it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Running(server) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool left = Running(server);
  if (left) kill(server, SIGKILL);
  EXPECT_FALSE(left) << "server " << server << " outlived the program that started it";
}

}  // namespace
}  // namespace pel::logserver::test
