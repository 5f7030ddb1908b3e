#include "game/flow/LevelStart.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "game/flow/Globals.h"
#include "game/hints/HintManager.h"
#include "monetization/Vendor.h"
#include "services/TimeManager.h"

namespace {
constexpr int kPlayScene = 1;
}

std::string_view LevelStart::NameOf(LevelEntry entry) {
  switch (entry) {
    case LevelEntry::MenuPlay: return "menu play";
    case LevelEntry::MenuLevelButton: return "menu level button";
    case LevelEntry::NextLevel: return "next level";
    case LevelEntry::Retry: return "retry";
    case LevelEntry::CommandLine: return "command line";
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
  const LevelEntryEffects effects = EffectsOf(entry);
  globals->levelIndex = levelIndex;
  pel::Runtime::Current().LoadScene(kPlayScene);
  Vendor::ResetAdsConfig();
  if (effects.startsHomeClock) Vendor::StartDistanceLastNLTime();
  if (effects.tracesStartStage) TraceStartStage(levelIndex);
  if (TimeManager* timers = TimeManager::instance()) timers->StartStageTime();
  if (effects.resetsHints) HintManager::instance().ResetHint();
}
