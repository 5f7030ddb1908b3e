#pragma once
// The one place a level begins, whichever way the player came in. Every way sets the level,
// requests the play scene, clears the level's ad state and restarts the stage clock; what else a
// way does is its own and stated once, in EffectsOf: only the ways out of a level (next level,
// retry) start the home clock, a retry is the same level again and traces no "start_stage", and
// only the ways out of a level reset the hints. A new way in (a level editor's test-play, say)
// is a new LevelEntry with its row in EffectsOf. Main thread only; needs the live Globals.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pel {
class Template;
}

// A level the player made, ready to play: its name, the template made from its parts and the
// ink each stroke has in it.
struct UserLevelPlay {
  std::string name;
  std::shared_ptr<const pel::Template> level;
  float ink = 10;
  std::vector<std::shared_ptr<const pel::Template>> hints;  // its solution's strokes, as hint shapes
};

enum class LevelEntry {
  MenuPlay,         // the menu's Play button: the first level not completed
  MenuLevelButton,  // a level button on the menu's level pages
  NextLevel,        // Next on the level-complete card
  Retry,            // the play scene's retry: the same level again
  CommandLine,      // --level N: straight into a level, past the menu
  UserLevel,        // a level the player made: My levels, or --level user:NAME
  EditorTestPlay,   // the level editor's test-play of the level being made
};

// What a way in does beyond what every way does.
struct LevelEntryEffects {
  bool tracesStartStage;  // trace "start_stage" with the level number (levelIndex + 1)
  bool startsHomeClock;   // Vendor::StartDistanceLastNLTime (the home button's interstitial rule)
  bool resetsHints;       // HintManager::ResetHint once the load is requested
  // A level the player made: traced apart from the worlds' funnel ("user_level_start" with its
  // name, in place of "start_stage"), and it never raises the worlds' progress.
  bool tracesUserLevelStart;
};

class LevelStart {
 public:
  static constexpr int kEditorScene = 40;  // the level editor, where test-play returns

  static constexpr LevelEntryEffects EffectsOf(LevelEntry entry) {
    switch (entry) {
      case LevelEntry::MenuPlay: return {true, false, false, false};
      case LevelEntry::MenuLevelButton: return {true, false, false, false};
      case LevelEntry::NextLevel: return {true, true, true, false};
      case LevelEntry::Retry: return {false, true, true, false};
      case LevelEntry::CommandLine: return {true, false, false, false};
      case LevelEntry::UserLevel: return {false, false, true, true};
      case LevelEntry::EditorTestPlay: return {false, false, true, true};
    }
    return {false, false, false, false};
  }
  static std::string_view NameOf(LevelEntry entry);

  // Begins level index levelIndex (0-based) by the way entry: Globals.levelIndex = levelIndex,
  // the play scene is requested (it loads at the end of the frame), the level's ad state is
  // reset, the entry's effects applied and the stage clock started. An index outside the
  // levels, or no Globals, is logged and starts nothing. Interstitials shown on the way out of a
  // level are the caller's, asked before this.
  static void Begin(LevelEntry entry, int levelIndex);

  // Begins a level the player made (play.level is its template, LevelFile's), by the
  // way entry (UserLevel, EditorTestPlay, or Retry of one): as Begin does, with Globals keeping
  // the template and name for the play scene in place of a level index. A retry of a user level
  // is Retry here, and keeps its template. A null or empty template is logged and starts nothing.
  static void BeginUserLevel(LevelEntry entry, UserLevelPlay play);

  // Opens the player's level of that name (for --level user:NAME) through the loader the level
  // editor module registers; a missing loader or a level it refuses is logged and starts nothing.
  using UserLevelLoader = bool (*)(const std::string& name, UserLevelPlay& out, std::string& error);
  static void SetUserLevelLoader(UserLevelLoader loader);
  static bool OpenUserLevel(LevelEntry entry, const std::string& name);
  // The names of the player's levels, sorted, through the lister the same module registers
  // (the menu's My levels page); none without it.
  using UserLevelLister = std::vector<std::string> (*)();
  static void SetUserLevelLister(UserLevelLister lister);
  static std::vector<std::string> ListUserLevels();
  // Whether the player's level of that name passed its proof, as its file says (false without
  // the module).
  using UserLevelProvenCheck = bool (*)(const std::string& name);
  static void SetUserLevelProvenCheck(UserLevelProvenCheck check);
  static bool IsUserLevelProven(const std::string& name);

  // "start_stage" with "stageid" = levelIndex + 1. Next on the last level traces it before
  // going back to the menu, where no level begins.
  static void TraceStartStage(int levelIndex);
};
