/*
 * Starts levels for each way in: Begin takes an index into the levels list, BeginUserLevel a
 * template the player made. Both check their input first, then write the choice into Globals, and
 * Enter requests the play scene and applies what EffectsOf lists for the entry. A refused start
 * therefore leaves Globals and the current scene as they were. The three registered function
 * pointers start out null, and the methods that use them answer without them.
 */
#include "game/flow/LevelStart.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "game/flow/Globals.h"
#include "game/hints/HintManager.h"
#include "monetization/Vendor.h"
#include "services/TimeManager.h"

namespace {
constexpr int kPlayScene = 1;
LevelStart::UserLevelLoader g_loader = nullptr;
LevelStart::UserLevelLister g_lister = nullptr;
LevelStart::UserLevelProvenCheck g_provenCheck = nullptr;

// What every way in does, once the level to play is set in Globals.
void Enter(LevelEntry entry, int levelIndex, const std::string& userLevelName) {
  const LevelEntryEffects effects = LevelStart::EffectsOf(entry);
  pel::Runtime::Current().LoadScene(kPlayScene);
  // The scene load above is only a request carried out at the end of the frame, so the steps from
  // here on still run with the old scene in place.
  Vendor::ResetAdsConfig();
  if (effects.startsHomeClock) Vendor::StartDistanceLastNLTime();
  if (effects.tracesStartStage) LevelStart::TraceStartStage(levelIndex);
  if (effects.tracesUserLevelStart) Vendor::TraceEvent(TraceEvent::user_level_start, {{"level", userLevelName}});
  if (TimeManager* timers = TimeManager::instance()) timers->StartStageTime();
  if (effects.resetsHints) HintManager::instance().ResetHint();
}
}  // namespace

std::string_view LevelStart::NameOf(LevelEntry entry) {
  switch (entry) {
    case LevelEntry::MenuPlay: return "menu play";
    case LevelEntry::MenuLevelButton: return "menu level button";
    case LevelEntry::NextLevel: return "next level";
    case LevelEntry::Retry: return "retry";
    case LevelEntry::CommandLine: return "command line";
    case LevelEntry::UserLevel: return "user level";
    case LevelEntry::EditorTestPlay: return "editor test-play";
  }
  return "unknown";
}

void LevelStart::TraceStartStage(int levelIndex) {
  Vendor::TraceEvent(TraceEvent::start_stage, {{"stageid", std::to_string(levelIndex + 1)}});
}

void LevelStart::Begin(LevelEntry entry, int levelIndex) {
  Globals* globals = Globals::Instance();
  const std::string way(NameOf(entry));
  if (!globals) {
    pel::Debug::LogError("[Flow] no Globals: level " + std::to_string(levelIndex + 1) + " (" + way + ") cannot start");
    return;
  }
  const int count = static_cast<int>(globals->levelsList.size());
  if (levelIndex < 0 || levelIndex >= count) {
    pel::Debug::LogError("[Flow] level index " + std::to_string(levelIndex) + " (" + way + ") is outside the " +
                         std::to_string(count) + " levels: no level starts");
    return;
  }
  // The user-level entries are refused here because this path has only an index: it has no name to
  // trace and no template to play.
  if (EffectsOf(entry).tracesUserLevelStart) {
    pel::Debug::LogError("[Flow] a " + way + " needs a level the player made: level " + std::to_string(levelIndex + 1) +
                         " does not start");
    return;
  }
  globals->levelIndex = levelIndex;
  // The play scene picks its level by IsUserLevel, so a template left from an earlier user level
  // would be played instead of levelIndex.
  globals->userLevelName.clear();
  globals->userLevel.reset();
  Enter(entry, levelIndex, {});
}

// play comes by value: a retry passes the fields of Globals itself, and the copy is complete
// before those fields are written.
void LevelStart::BeginUserLevel(LevelEntry entry, UserLevelPlay play) {
  Globals* globals = Globals::Instance();
  const std::string& name = play.name;
  const auto& level = play.level;
  const std::string way(NameOf(entry));
  if (!globals || !level || !level->root()) {
    pel::Debug::LogError("[Flow] " + std::string(globals ? "no level" : "no Globals") + ": the level '" + name + "' (" +
                         way + ") cannot start");
    return;
  }
  // Retry carries no user-level trace flag, yet it serves both kinds of level, so it is let
  // through by name.
  if (!EffectsOf(entry).tracesUserLevelStart && entry != LevelEntry::Retry) {
    pel::Debug::LogError("[Flow] the level '" + name + "' cannot start by the way of the worlds' levels (" + way + ")");
    return;
  }
  globals->userLevelName = play.name;
  globals->userLevel = play.level;
  globals->userLevelInk = play.ink;
  globals->userLevelHints = play.hints;
  // Retrying a test-play keeps EditorTestPlay here, which is how the play scene still knows to
  // return to the editor.
  if (entry != LevelEntry::Retry) globals->userLevelEntry = entry;
  Enter(entry, globals->levelIndex, globals->userLevelName);
}

void LevelStart::SetUserLevelLoader(UserLevelLoader loader) { g_loader = loader; }

void LevelStart::SetUserLevelLister(UserLevelLister lister) { g_lister = lister; }

std::vector<std::string> LevelStart::ListUserLevels() { return g_lister ? g_lister() : std::vector<std::string>{}; }

void LevelStart::SetUserLevelProvenCheck(UserLevelProvenCheck check) { g_provenCheck = check; }

bool LevelStart::IsUserLevelProven(const std::string& name) { return g_provenCheck && g_provenCheck(name); }

// True means that the loader accepted the name; a refusal by BeginUserLevel shows only in the log.
bool LevelStart::OpenUserLevel(LevelEntry entry, const std::string& name) {
  if (!g_loader) {
    pel::Debug::LogError("[Flow] this program has no level editor: the level '" + name + "' cannot be opened");
    return false;
  }
  std::string error;
  UserLevelPlay play;
  if (!g_loader(name, play, error)) {
    pel::Debug::LogError("[Flow] the level '" + name + "' cannot be opened: " + error);
    return false;
  }
  BeginUserLevel(entry, std::move(play));
  return true;
}
