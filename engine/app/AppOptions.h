#pragma once
// The command line of the pelmora executable, parsed into plain options. The flags are a
// public interface (tools and tests drive the game through them): keep them stable.
//   pelmora [--headless] [--frames N] [--seed N] [--data-dir DIR] [--size WxH] [--scene N]
//           [--clock UNIX_SECONDS] [--script FILE] [--trace FILE] [--screenshot FRAME:FILE]...
//           [--resources DIR]... [--verbose] [--help]
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pel {

struct ScreenshotRequest {
  long long frame = 0;  // taken after this frame has run (frames count from 1)
  std::string file;     // PNG
};

struct AppOptions {
  bool headless = false;                       // --headless; also chosen when no display is present
  std::optional<long long> frames;             // --frames: run this many frames, then quit
  std::uint64_t seed = 1;                      // --seed
  bool seedGiven = false;                      // false: the window app seeds from the clock
  std::string dataDir;                         // --data-dir; empty: the default for the mode
  int width = 720, height = 1280;              // --size WxH
  int scene = 0;                               // --scene
  std::optional<double> clock;                 // --clock: Unix seconds the virtual wall clock starts at
  std::string scriptFile;                      // --script
  std::string traceFile;                       // --trace
  std::vector<ScreenshotRequest> screenshots;  // --screenshot, in the order given
  std::vector<std::string> resourceRoots;      // --resources, searched before the defaults
  bool verbose = false;                        // --verbose: information entries on the console in a window run too
  bool help = false;                           // --help
};

// Frames a headless run without --frames runs (ten seconds of game time).
inline constexpr long long kDefaultHeadlessFrames = 600;

struct ParsedOptions {
  AppOptions options;
  std::string error;  // empty when the command line was good
  bool ok() const { return error.empty(); }
};

// args excludes the program name. Never throws; a bad flag or value is described in error.
// With others, the arguments the app does not know are moved there in order (the program's own
// flags, for it to parse) instead of being an error.
ParsedOptions ParseAppOptions(const std::vector<std::string>& args, std::vector<std::string>* others = nullptr);
ParsedOptions ParseAppOptions(int argc, const char* const* argv, std::vector<std::string>* others = nullptr);

// The usage text printed by --help and after a command-line error; programFlags (lines of the
// program's own flags) go before --help.
std::string AppUsage(const std::string& programFlags = "");

}  // namespace pel
