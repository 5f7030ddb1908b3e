#pragma once
// What the command line asks of the game's start-up: a level to open straight away and the
// self-playing demo. The program takes the game's flags off its command line (TakeFlags) and
// hands the request to the run (Set) before the first scene loads; Globals reads it when it
// starts. The engine knows nothing of it. Main thread only; Set and Current need a live Runtime.
#include <string>
#include <vector>

struct LaunchRequest {
  int level = 0;          // 1-based level to open (0: none)
  bool autoplay = false;  // the game plays its levels by itself
  bool debug = false;     // a debug build for this run (the debug button and console), files unchanged
  std::string userLevel;  // --level user:NAME: a level the player made, by name (empty: none)

  // The running runtime's request; none before Set.
  static const LaunchRequest& Current();
  static void Set(const LaunchRequest& request);

  // Moves --level N (or --level=N, or --level user:NAME), --autoplay and --debug out of args into out, leaving the
  // other arguments in order. False, with a reason in error, on a bad value.
  static bool TakeFlags(std::vector<std::string>& args, LaunchRequest& out, std::string& error);
  // The lines these flags add to the program's --help.
  static std::string Usage();
};
