/*
 * Takes the game's own flags out of a command line and keeps the resulting request for the current
 * runtime. TakeFlags gathers the arguments it does not know in a second list and puts that in
 * place of args at the end, so a bad value leaves args as it was, while out may already hold the
 * flags read before it. When --level comes twice the later one wins, since a number clears the
 * name and a name zeroes the number.
 */
#include "game/flow/LaunchRequest.h"

#include <charconv>

#include "engine/core/RuntimeStatic.h"

namespace {
pel::RuntimeStatic<LaunchRequest> g_request;
}  // namespace

const LaunchRequest& LaunchRequest::Current() { return *g_request; }

void LaunchRequest::Set(const LaunchRequest& request) { g_request = request; }

bool LaunchRequest::TakeFlags(std::vector<std::string>& args, LaunchRequest& out, std::string& error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--autoplay") {
      out.autoplay = true;
      continue;
    }
    if (arg == "--debug") {
      out.debug = true;
      continue;
    }
    if (arg != "--level" && arg.rfind("--level=", 0) != 0) {
      rest.push_back(arg);
      continue;
    }
    std::string value;
    if (arg == "--level") {
      if (i + 1 >= args.size()) {
        error = "--level needs a level number";
        return false;
      }
      value = args[++i];
    } else {
      value = arg.substr(8);
    }
    if (value.rfind("user:", 0) == 0) {
      if (value.size() == 5) {
        error = "--level user: needs the name of a level you made";
        return false;
      }
      out.userLevel = value.substr(5);
      out.level = 0;
      continue;
    }
    // from_chars stops at the first character it cannot use, so "12x" leaves ptr short of end and
    // is refused; the upper bound keeps the cast to int exact.
    long long n = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, n);
    if (value.empty() || ec != std::errc() || ptr != end || n < 1 || n > 1'000'000) {
      error = "--level: '" + value + "' is not a level number (from 1)";
      return false;
    }
    out.level = static_cast<int>(n);
    out.userLevel.clear();
  }
  args = std::move(rest);
  return true;
}

std::string LaunchRequest::Usage() {
  return "  --level N                open level N (from 1) once the game has started\n"
         "  --level user:NAME        open the level NAME that you made (My levels)\n"
         "  --autoplay               the game plays its own levels with their solutions\n"
         "  --debug                  run as a debug build: the debug button and console\n";
}
