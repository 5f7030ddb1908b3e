#include "engine/platform/Url.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif
#include <algorithm>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"

extern char** environ;

namespace pel {
namespace {

// Waits for a launcher that outlives the frames (or the runtime) on a thread of its own.
void ReapInBackground(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Launchers started in this runtime, reaped once a frame so none is left a zombie; and the
// addresses that could not be opened, until the game takes them to tell the player.
struct UrlLaunches : FrameSystem {
  struct Child {
    pid_t pid;
    std::string url;
    std::uint64_t launch;
  };
  // How the last OpenUrl of an address has gone so far. Launches are numbered, so a launcher
  // that fails late does not mark an address that was opened again since.
  struct Outcome {
    std::uint64_t launch = 0;
    bool failed = false;
  };
  std::vector<Child> children;
  std::vector<std::string> failed;
  std::unordered_map<std::string, Outcome> outcomes;
  std::uint64_t launches = 0;
  std::uint64_t Launched(const std::string& url, bool failedNow) {
    outcomes[url] = {++launches, failedNow};
    if (failedNow) failed.push_back(url);
    return launches;
  }
  void FailedLate(const Child& child) {
    failed.push_back(child.url);
    auto it = outcomes.find(child.url);
    if (it != outcomes.end() && it->second.launch == child.launch) it->second.failed = true;
  }
  void SampleInput() override { Reap(); }
  void Reap() {
    std::erase_if(children, [this](const Child& child) {
      int status = 0;
      pid_t r = waitpid(child.pid, &status, WNOHANG);
      if (r == child.pid) {
        // The launcher says by its status whether it found a program for the page: xdg-open
        // ends with 3 when there is no browser at all.
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
          Debug::LogWarning("[Url] xdg-open could not open " + UrlForLog(child.url) + " (exit status " +
                            std::to_string(WEXITSTATUS(status)) + ")");
          FailedLate(child);
        } else if (WIFSIGNALED(status)) {
          Debug::LogWarning("[Url] xdg-open ended by signal " + std::to_string(WTERMSIG(status)) + " before opening " +
                            UrlForLog(child.url));
          FailedLate(child);
        }
      }
      return r == child.pid || (r < 0 && errno != EINTR);
    });
  }
  ~UrlLaunches() override {
    Reap();
    for (const Child& child : children) ReapInBackground(child.pid);
  }
};

// Notes a launch of url in this runtime; returns its number (0 without a runtime).
std::uint64_t Launched(const std::string& url, bool failedNow) {
  auto* rt = Runtime::CurrentOrNull();
  return rt ? rt->Service<UrlLaunches>().Launched(url, failedNow) : 0;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

bool IsOpenable(const std::string& url) {
  std::size_t rest = StartsWithNoCase(url, "http://") ? 7 : StartsWithNoCase(url, "https://") ? 8 : 0;
  if (rest == 0 || rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

bool BrowserSuppressed() {
  const char* v = std::getenv("PELMORA_NO_BROWSER");
  return v && *v && std::strcmp(v, "0") != 0;
}

void TraceUrl(const std::string& url, bool launched) {
  TraceRecord rec;
  rec.kind = "url";
  rec.fields.emplace_back("url", url);
  rec.fields.emplace_back("launched", launched);
  Trace::Record(std::move(rec));
}

// Starts xdg-open url; the child gets default signal handling and its own process group, so a
// terminal's Ctrl-C to the game does not reach the browser.
int Spawn(const std::string& url, pid_t& pid) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return rc;
}

}  // namespace

std::string UrlForLog(const std::string& url) {
  const std::size_t q = url.find('?');
  if (q == std::string::npos) return url;
  std::size_t at = url.find("token=", q);
  while (at != std::string::npos && url[at - 1] != '?' && url[at - 1] != '&') at = url.find("token=", at + 1);
  if (at == std::string::npos) return url;
  const std::size_t from = at + 6;
  const std::size_t end = std::min(url.find('&', from), url.size());
  if (end - from <= 4) return url;
  return url.substr(0, from + 4) + "..." + url.substr(end);
}

bool OpenUrl(const std::string& url) {
  if (!IsOpenable(url)) {
    Debug::LogWarning("[Url] refused '" + UrlForLog(url) + "': only http and https addresses with a host are opened");
    Launched(url, true);
    return false;
  }
  if (BrowserSuppressed()) {
    Debug::Log("[Url] " + UrlForLog(url) + " (not opened: PELMORA_NO_BROWSER is set)");
    TraceUrl(url, false);
    Launched(url, false);
    return true;
  }
#ifdef __EMSCRIPTEN__
  // In a browser the page opens a new tab (with no handle back to the game: "noopener", so the
  // browser says nothing of whether its popup blocker let it through).
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
  Debug::Log("[Url] opening " + UrlForLog(url) + " in a new tab");
  TraceUrl(url, true);
  return true;
#endif
  pid_t pid = 0;
  if (int rc = Spawn(url, pid); rc != 0) {
    Debug::LogWarning("[Url] could not start xdg-open for " + UrlForLog(url) + ": " + std::strerror(rc));
    TraceUrl(url, false);
    Launched(url, true);
    return false;
  }
  Debug::Log("[Url] opening " + UrlForLog(url));
  TraceUrl(url, true);
  if (auto* rt = Runtime::CurrentOrNull()) {
    UrlLaunches& launches = rt->Service<UrlLaunches>();
    launches.children.push_back({pid, url, launches.Launched(url, false)});
  } else {
    ReapInBackground(pid);
  }
  return true;
}

std::vector<std::string> TakeUrlFailures() {
  auto* rt = Runtime::CurrentOrNull();
  auto* launches = rt ? rt->FindService<UrlLaunches>() : nullptr;
  if (!launches) return {};
  return std::exchange(launches->failed, {});
}

bool UrlOpenFailed(const std::string& url) {
  auto* rt = Runtime::CurrentOrNull();
  auto* launches = rt ? rt->FindService<UrlLaunches>() : nullptr;
  if (!launches) return false;
  auto it = launches->outcomes.find(url);
  return it != launches->outcomes.end() && it->second.failed;
}

}  // namespace pel
