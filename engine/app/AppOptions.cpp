/*
 * Turns the argument list into AppOptions in one pass from left to right, then compares the
 * screenshots with the frame limit once both are known. Values go through strict little parsers
 * that must use up the whole text, and the first bad argument ends the parse with a message in
 * error. The options stored before that point stay in the result, so ok() has to be checked before
 * they are used. A repeated flag overwrites its earlier value, except --screenshot and
 * --resources, which add to a list.
 */
#include "engine/app/AppOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/Runtime.h"

namespace pel {
namespace {

// Succeeds only when the number fills the whole text: from_chars takes no leading space or plus
// sign, and the ptr test refuses leftovers. A value too large for long long fails through ec
// instead of wrapping. out may change even on failure: "12x" stores 12 and returns false.
bool ParseInteger(const std::string& text, long long& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool ParseUnsigned(const std::string& text, std::uint64_t& out) {
  if (text.empty() || text[0] == '-') return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// The empty test is needed because strtod on "" stops where it started, which is also the end of
// the text, and would pass as 0. The isfinite test refuses "inf", "nan" and values that overflow,
// such as "1e999".
bool ParseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(out);
}

// Splits at the first x, so "720x1280" gives 720 and 1280, while "720x" and "1x2x3" fail in
// ParseInteger on "" and "2x3". w and h are written only after both sides pass, so a bad size
// leaves them as they were.
bool ParseSize(const std::string& text, int& w, int& h) {
  auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  long long a = 0, b = 0;
  if (!ParseInteger(text.substr(0, x), a) || !ParseInteger(text.substr(x + 1), b)) return false;
  constexpr long long kMax = 8192;
  if (a < 1 || b < 1 || a > kMax || b > kMax) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

}  // namespace

ParsedOptions ParseAppOptions(const std::vector<std::string>& args, std::vector<std::string>* others) {
  ParsedOptions result;
  AppOptions& o = result.options;
  // Returns a copy of result, which carries the options parsed so far along with the message.
  auto fail = [&](std::string why) {
    result.error = std::move(why);
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Accept both "--flag value" and "--flag=value".
    std::string name = flag, value;
    bool inlineValue = false;
    // Only arguments starting with "--" are split, and only at the first '=': "--data-dir=a=b"
    // gives the value "a=b".
    if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = flag.substr(0, eq);
      value = flag.substr(eq + 1);
      inlineValue = true;
    }
    // Moves i past a separate value so that the loop does not read it as a flag; call it at most
    // once per flag. The next argument is taken whatever it looks like, so "--frames --headless"
    // fails as a bad frame count.
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    // A switch written with a value, such as "--verbose=1", does not match here and ends up in the
    // unknown-argument branches.
    auto isSwitch = [&](const char* n) { return name == n && !inlineValue; };

    if (isSwitch("--headless")) {
      o.headless = true;
    } else if (isSwitch("--verbose")) {
      o.verbose = true;
    } else if (isSwitch("--help") || isSwitch("-h")) {
      o.help = true;
    } else if (name == "--frames") {
      long long n = 0;
      if (!takeValue()) return fail("--frames needs a number of frames");
      if (!ParseInteger(value, n) || n < 0) return fail("--frames: '" + value + "' is not a frame count (0 or more)");
      o.frames = n;
    } else if (name == "--seed") {
      if (!takeValue()) return fail("--seed needs a number");
      if (!ParseUnsigned(value, o.seed)) return fail("--seed: '" + value + "' is not a non-negative integer");
      o.seedGiven = true;
    } else if (name == "--data-dir") {
      if (!takeValue() || value.empty()) return fail("--data-dir needs a folder");
      o.dataDir = value;
    } else if (name == "--size") {
      if (!takeValue()) return fail("--size needs WIDTHxHEIGHT");
      if (!ParseSize(value, o.width, o.height))
        return fail("--size: '" + value + "' is not WIDTHxHEIGHT with sides from 1 to 8192");
    } else if (name == "--scene") {
      long long n = 0;
      if (!takeValue()) return fail("--scene needs a scene index");
      // The upper bound also keeps n within int for the cast below.
      if (!ParseInteger(value, n) || n < 0 || n > 1'000'000)
        return fail("--scene: '" + value + "' is not a scene index");
      o.scene = static_cast<int>(n);
    } else if (name == "--clock") {
      double t = 0;
      if (!takeValue()) return fail("--clock needs Unix seconds");
      if (!ParseNumber(value, t) || t < 0) return fail("--clock: '" + value + "' is not a time in Unix seconds");
      if (t > kLatestWallClock)
        return fail("--clock: '" + value + "' is after the year 9999 (at most " +
                    std::to_string(static_cast<long long>(kLatestWallClock)) + ")");
      o.clock = t;
    } else if (name == "--script") {
      if (!takeValue() || value.empty()) return fail("--script needs a file");
      o.scriptFile = value;
    } else if (name == "--trace") {
      if (!takeValue() || value.empty()) return fail("--trace needs a file");
      o.traceFile = value;
    } else if (name == "--screenshot") {
      if (!takeValue()) return fail("--screenshot needs FRAME:FILE");
      // The first colon separates the two parts, so the file name may itself contain colons:
      // "12:a:b.png" means frame 12 and file "a:b.png".
      auto colon = value.find(':');
      long long frame = 0;
      // The npos test must come first: without a colon, substr would return the whole value, and a
      // bare "12" would parse as a frame.
      if (colon == std::string::npos || !ParseInteger(value.substr(0, colon), frame) || frame < 1 ||
          colon + 1 == value.size())
        return fail("--screenshot: '" + value + "' is not FRAME:FILE with a frame from 1");
      o.screenshots.push_back({frame, value.substr(colon + 1)});
    } else if (name == "--resources") {
      if (!takeValue() || value.empty()) return fail("--resources needs a folder");
      o.resourceRoots.push_back(value);
    } else if (others) {
      // The argument is passed on unsplit, with any "=value" still attached. For "--foo 3" the "3"
      // arrives here on the next pass, so both reach the program in order.
      others->push_back(flag);
    } else {
      return fail("unknown argument '" + flag + "'");
    }
  }
  // Checked after the loop because --frames may follow --screenshot on the command line. With
  // --frames 10, a screenshot of frame 10 passes and one of frame 11 fails; with --frames 0 every
  // screenshot fails.
  if (o.frames)
    for (auto& s : o.screenshots)
      if (s.frame > *o.frames)
        return fail("--screenshot " + std::to_string(s.frame) + ":" + s.file + " is after the last frame (" +
                    std::to_string(*o.frames) + ")");
  return result;
}

ParsedOptions ParseAppOptions(int argc, const char* const* argv, std::vector<std::string>* others) {
  std::vector<std::string> args;
  // Starts at 1 to skip the program name.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseAppOptions(args, others);
}

// programFlags is inserted as it stands, so each of its lines must end with a newline or the
// --help line would be joined to it.
std::string AppUsage(const std::string& programFlags) {
  return "usage: pelmora [options]\n"
         "  --headless               run without a window (also when no display is present)\n"
         "  --frames N               run N frames, then quit (headless default: 600)\n"
         "  --seed N                 seed of the random source\n"
         "  --data-dir DIR           preferences and logs (window default: $XDG_DATA_HOME/pelmora,\n"
         "                           headless default: a fresh temporary folder, removed at exit)\n"
         "  --size WxH               screen size in pixels (default 720x1280)\n"
         "  --scene N                scene index to start in (default 0)\n"
         "  --clock UNIX_SECONDS     start of the virtual wall clock (default: now)\n"
         "  --script FILE            input script, JSON lines\n"
         "  --trace FILE             write log entries and traced events as JSON lines\n"
         "  --screenshot FRAME:FILE  write the frame rendered after frame FRAME as PNG (repeatable)\n"
         "  --resources DIR          search DIR for resources before the game's (repeatable)\n"
         "  --verbose                a window run's console shows information entries too (the log\n"
         "                           file pelmora.log in the data folder always has every entry)\n" +
         programFlags + "  --help                   print this text\n";
}

}  // namespace pel
