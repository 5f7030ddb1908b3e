// pelmora-logserver: receives the game's analytics records and shows the maker the reports.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "servers/logserver/LogServer.h"
#include "servers/logserver/RecordStore.h"

namespace {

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
    "  --threads N               connections served at once (default 64)\n"
    "  --game DIR                serve the game's browser build from DIR under /play/\n";

bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && out >= 0;
}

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
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc) {
      std::cerr << "pelmora-logserver: " << arg
                << (arg.rfind("--", 0) == 0 ? " needs a value\n" : ": unknown argument\n") << kUsage;
      return 2;
    }
    const std::string value = argv[++i];
    double number = 0;
    if (arg == "--host") {
      settings.host = value;
    } else if (arg == "--port" && ParseNumber(value, number) && number <= 65535) {
      settings.port = static_cast<int>(number);
    } else if (arg == "--db") {
      db = value;
    } else if (arg == "--project" && !value.empty()) {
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
    } else {
      std::cerr << "pelmora-logserver: bad option " << arg << " " << value << "\n" << kUsage;
      return 2;
    }
  }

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
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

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
  stopper.detach();

  std::cout << "pelmora-logserver: listening on http://" << settings.host << ":" << port << "/ with "
            << store->Describe() << "; reports "
            << (settings.reportToken.empty() ? "off (no report token)"
                                             : "at http://" + settings.host + ":" + std::to_string(port) + "/")
            << std::endl;
  const bool ok = server.Run();
  std::cout << "pelmora-logserver: stopped" << std::endl;
  return ok ? 0 : 1;
}
