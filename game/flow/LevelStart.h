#pragma once
// The one place a level begins, whichever way the player came in. Every way sets the level,
// requests the play scene, clears the level's ad state and restarts the stage clock; what else a
// way does is its own and stated once, in EffectsOf: only the ways out of a level (next level,
// retry) start the home clock, a retry is the same level again and traces no "start_stage", and
// only the ways out of a level reset the hints. A new way in (a level editor's test-play, say)
// is a new LevelEntry with its row in EffectsOf. Main thread only; needs the live Globals.
#include <string_view>

enum class LevelEntry {
  MenuPlay,         // the menu's Play button: the first level not completed
  MenuLevelButton,  // a level button on the menu's level pages
  NextLevel,        // Next on the level-complete card
  Retry,            // the play scene's retry: the same level again
  CommandLine,      // --level N: straight into a level, past the menu
};

// What a way in does beyond what every way does.
struct LevelEntryEffects {
  bool tracesStartStage;  // trace "start_stage" with the level number (levelIndex + 1)
  bool startsHomeClock;   // Vendor::StartDistanceLastNLTime (the home button's interstitial rule)
  bool resetsHints;       // HintManager::ResetHint once the load is requested
};

class LevelStart {
 public:
  static constexpr LevelEntryEffects EffectsOf(LevelEntry entry) {
    switch (entry) {
      case LevelEntry::MenuPlay: return {true, false, false};
      case LevelEntry::MenuLevelButton: return {true, false, false};
      case LevelEntry::NextLevel: return {true, true, true};
      case LevelEntry::Retry: return {false, true, true};
      case LevelEntry::CommandLine: return {true, false, false};
    }
    return {false, false, false};
  }
  static std::string_view NameOf(LevelEntry entry);

  // Begins level index levelIndex (0-based) by the way entry: Globals.levelIndex = levelIndex,
  // the play scene is requested (it loads at the end of the frame), the level's ad state is
  // reset, the entry's effects applied and the stage clock started. An index outside the
  // levels, or no Globals, is logged and starts nothing. Interstitials shown on the way out of a
  // level are the caller's, asked before this.
  static void Begin(LevelEntry entry, int levelIndex);

  // "start_stage" with "stageid" = levelIndex + 1. Next on the last level traces it before
  // going back to the menu, where no level begins.
  static void TraceStartStage(int levelIndex);
};
