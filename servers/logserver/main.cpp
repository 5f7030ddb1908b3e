// pelmora-logserver: receives the game's analytics records and shows the maker the reports.
#include <signal.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "servers/logserver/Clock.h"

#include "servers/logserver/LogServer.h"
#include "servers/logserver/RecordStore.h"

namespace {

// Turns the command line into server settings, opens the record store, binds the port and runs the
// server until it is stopped. Options are settled first, then the report token, then process-wide
// signal and descriptor setup, which comes before the threads started here. The main thread stays
// in the server's run call, while one helper thread waits for a stop signal and an optional second
// one deletes old records. Shutdown wakes and joins that second thread before the store goes. Exit
// status is 2 for bad options or an unreadable token file, and 1 when opening, binding or running
// fails.
const char* kUsage =
    "usage: pelmora-logserver [options]\n"
    "  --host ADDRESS            address to listen on (default 127.0.0.1)\n"
    "  --port N                  port to listen on, 0 for any free one (default 8318)\n"
    "  --db LOCATION             sqlite:PATH (default sqlite:pelmora-logs.sqlite) or a\n"
    "                            postgresql://user@host:port/database URI\n"
    "  --project NAME            a project whose records are accepted; repeat for more\n"
    "                            (default pelmora)\n"
    "  --report-token-file PATH  file holding the reports' token (else the environment\n"
    "                            variable PELMORA_REPORT_TOKEN; without either, reports are off)\n"
    "  --rate N                  records a second per client address, 0 for no limit (default 50)\n"
    "  --burst N                 records one address may send at once (default 500)\n"
    "  --threads N               reports and exports made at once (default 8); records and\n"
    "                            open connections take no thread\n"
    "  --per-address N           open connections one client address may hold (default 256)\n"
    "  --trusted-proxy ADDRESS   a balancer in front (nginx), whose X-Real-IP names the\n"
    "                            client; its connections are not capped; repeat for more\n"
    "  --read-timeout S          seconds a request may take to arrive whole (default 10)\n"
    "  --idle-timeout S          seconds a keep-alive connection may wait idle (default 60)\n"
    "  --record-max-age DAYS     oldest making time a record is dated by (default 90)\n"
    "  --retention DAYS          records dated more than DAYS days ago are removed, checked\n"
    "                            hourly; 0 keeps everything (default 0)\n"
    "  --session-seconds S       how long a sign-in to the reports lasts (default 43200)\n"
    "  --levels N                levels the game has: starting level N + 1 means the game\n"
    "                            was finished (default 32)\n"
    "  --game DIR                serve the game's browser build from DIR under /play/\n";

// Accepts text that strtod consumes to its end, so "2.5" passes while "12x", "-1" and the empty
// string fail. The value goes to out even on failure, so callers use it after a true result.
bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && out >= 0;
}

// Strips the end of the text, so the newline an editor leaves in a token file does not become part
// of the token. Leading spaces stay.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  pel::logserver::LogServerSettings settings;
  std::string db = "sqlite:pelmora-logs.sqlite";
  std::string tokenFile;
  bool projectsGiven = false;
  int64_t retentionDays = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // The options below each take a value, so a last argument standing alone is an error; the
    // prefix test picks which message it gets.
    if (i + 1 >= argc) {
      std::cerr << "pelmora-logserver: " << arg
                << (arg.rfind("--", 0) == 0 ? " needs a value\n" : ": unknown argument\n") << kUsage;
      return 2;
    }
    const std::string value = argv[++i];
    double number = 0;
    // A value that fails its check falls through the whole chain to the final else: "--port 70000"
    // matches no branch and is reported as a bad option.
    if (arg == "--host") {
      settings.host = value;
    } else if (arg == "--port" && ParseNumber(value, number) && number <= 65535) {
      settings.port = static_cast<int>(number);
    } else if (arg == "--db") {
      db = value;
    } else if (arg == "--project" && !value.empty()) {
      // The first --project replaces the default list and later ones append, so naming one project
      // stops the default from being accepted unless it is named too.
      if (!projectsGiven) settings.projects.clear();
      projectsGiven = true;
      settings.projects.push_back(value);
    } else if (arg == "--report-token-file") {
      tokenFile = value;
    } else if (arg == "--rate" && ParseNumber(value, number)) {
      settings.ratePerSecond = number;
    } else if (arg == "--burst" && ParseNumber(value, number) && number >= 1) {
      settings.rateBurst = number;
    } else if (arg == "--game" && !value.empty()) {
      settings.gameFolder = value;
    } else if (arg == "--threads" && ParseNumber(value, number) && number >= 1) {
      settings.threads = static_cast<int>(number);
    } else if (arg == "--per-address" && ParseNumber(value, number) && number >= 1) {
      settings.maxConnectionsPerAddress = static_cast<int>(number);
    } else if (arg == "--trusted-proxy" && !value.empty()) {
      settings.trustedProxies.push_back(value);
    } else if (arg == "--read-timeout" && ParseNumber(value, number) && number > 0) {
      // Converted before the cast, so fractions of a second survive: 2.5 becomes 2500 ms.
      settings.readTimeoutMs = static_cast<int>(number * 1000);
    } else if (arg == "--idle-timeout" && ParseNumber(value, number) && number > 0) {
      settings.idleTimeoutMs = static_cast<int>(number * 1000);
    } else if (arg == "--record-max-age" && ParseNumber(value, number)) {
      settings.recordMaxAgeDays = static_cast<int64_t>(number);
    } else if (arg == "--retention" && ParseNumber(value, number)) {
      retentionDays = static_cast<int64_t>(number);
    } else if (arg == "--session-seconds" && ParseNumber(value, number) && number >= 1) {
      settings.sessionSeconds = static_cast<int64_t>(number);
    } else if (arg == "--levels" && ParseNumber(value, number) && number >= 1) {
      settings.levelCount = static_cast<int>(number);
    } else {
      std::cerr << "pelmora-logserver: bad option " << arg << " " << value << "\n" << kUsage;
      return 2;
    }
  }

  // A named file wins over the environment, even when its trimmed content is empty. An unreadable
  // file ends the start instead of quietly running with reports off.
  if (!tokenFile.empty()) {
    std::ifstream in(tokenFile);
    if (!in) {
      std::cerr << "pelmora-logserver: cannot read the report token file " << tokenFile << "\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    settings.reportToken = Trimmed(text.str());
  } else if (const char* env = std::getenv("PELMORA_REPORT_TOKEN")) {
    settings.reportToken = Trimmed(env);
  }

  // Signals are taken by one thread of our own, which stops the server cleanly.
  sigset_t stopSignals;
  // Blocked before any thread is started here, because new threads inherit the mask. A thread
  // without it could take the signal with its default action and end the process before the
  // orderly stop.
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed then returns an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);
  // Each open connection is a descriptor: thousands of players hold thousands of them.
  rlimit files{};
  // Raising the soft limit up to the hard one needs no privilege. If it fails, the server goes on
  // with the limit it had.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Declared before the server, which is given a reference to it, so it is destroyed after the
  // server.
  std::unique_ptr<pel::logserver::RecordStore> store;
  try {
    store = pel::logserver::OpenRecordStore(db);
  } catch (const std::exception& e) {
    std::cerr << "pelmora-logserver: " << e.what() << "\n";
    return 1;
  }
  pel::logserver::LogServer server(settings, *store);
  int port = 0;
  try {
    // Bind's result is what gets printed, since settings.port may be 0.
    port = server.Bind();
  } catch (const std::exception& e) {
    std::cerr << "pelmora-logserver: " << e.what() << "\n";
    return 1;
  }
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.Stop();
  });
  // Detached because Run may return without a signal, and a join would then wait on sigwait.
  stopper.detach();
  // Every server may run the retention; removing what is already gone costs nothing. It ends
  // before the store does.
  std::mutex retentionMutex;
  std::condition_variable retentionWake;
  bool stopping = false;
  std::thread retention;
  if (retentionDays > 0) {
    retention = std::thread([&] {
      std::unique_lock lock(retentionMutex);
      while (!stopping) {
        // The sweep runs unlocked, so shutdown can set the flag meanwhile.
        lock.unlock();
        try {
          // Counted in whole days: on day 20000 with --retention 90 the cutoff is 19910.
          const int64_t cutoff = pel::logserver::DayOfMillis(pel::logserver::NowMillis()) - retentionDays;
          store->DropBefore(cutoff);
        } catch (const std::exception& e) {
          std::cerr << "pelmora-logserver: retention: " << e.what() << "\n";
        }
        lock.lock();
        // The predicate is checked before sleeping, so a stop requested during the sweep ends the
        // loop at once.
        retentionWake.wait_for(lock, std::chrono::hours(1), [&] { return stopping; });
      }
    });
  }

  std::cout << "pelmora-logserver: listening on http://" << settings.host << ":" << port << "/ with "
            << store->Describe() << "; reports "
            << (settings.reportToken.empty() ? "off (no report token)"
                                             : "at http://" + settings.host + ":" + std::to_string(port) + "/")
            << std::endl;
  const bool ok = server.Run();
  {
    // Set under the mutex so the change cannot fall between the predicate check and the sleep,
    // where the notification would be lost and the join could last an hour.
    std::lock_guard lock(retentionMutex);
    stopping = true;
  }
  retentionWake.notify_all();
  // Not joinable when retention is 0, as no thread was started.
  if (retention.joinable()) retention.join();
  std::cout << "pelmora-logserver: stopped" << std::endl;
  return ok ? 0 : 1;
}
