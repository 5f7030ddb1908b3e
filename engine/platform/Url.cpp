#include "engine/platform/Url.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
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

// Launchers started in this runtime, reaped once a frame so none is left a zombie.
struct UrlLaunches : FrameSystem {
  std::vector<pid_t> children;
  void SampleInput() override { Reap(); }
  void Reap() {
    std::erase_if(children, [](pid_t pid) {
      int status = 0;
      pid_t r = waitpid(pid, &status, WNOHANG);
      return r == pid || (r < 0 && errno != EINTR);
    });
  }
  ~UrlLaunches() override {
    Reap();
    for (pid_t pid : children) ReapInBackground(pid);
  }
};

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

bool OpenUrl(const std::string& url) {
  if (!IsOpenable(url)) {
    Debug::LogWarning("[Url] refused '" + url + "': only http and https addresses with a host are opened");
    return false;
  }
  if (BrowserSuppressed()) {
    Debug::Log("[Url] " + url + " (not opened: PELMORA_NO_BROWSER is set)");
    TraceUrl(url, false);
    return true;
  }
  pid_t pid = 0;
  if (int rc = Spawn(url, pid); rc != 0) {
    Debug::LogWarning("[Url] could not start xdg-open for " + url + ": " + std::strerror(rc));
    TraceUrl(url, false);
    return false;
  }
  Debug::Log("[Url] opening " + url);
  TraceUrl(url, true);
  if (auto* rt = Runtime::CurrentOrNull()) rt->Service<UrlLaunches>().children.push_back(pid);
  else ReapInBackground(pid);
  return true;
}

}  // namespace pel
