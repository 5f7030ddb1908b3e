#include "game/editor/RegisterGameEditorTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "game/editor/LevelEditor.h"
#include "game/editor/ProbeReplay.h"
#include "game/editor/TestPlayRecorder.h"
#include "game/editor/UserLevels.h"
#include "game/flow/LevelStart.h"
#include "game/flow/RegisterGameTypes.h"

void RegisterGameEditorTypes(pel::ComponentRegistry& registry) {
  RegisterGameTypes(registry);
  registry.Register<LevelEditor>("LevelEditor");
  registry.Register<TestPlayRecorder>("TestPlayRecorder");
  registry.Register<ProbeReplay>("ProbeReplay");
  // The level run opens the player's levels (--level user:NAME) through this module, which sits
  // above it; the same function every time, so registering again changes nothing.
  LevelStart::SetUserLevelLoader(&UserLevels::LoadPlay);
  LevelStart::SetUserLevelLister(&UserLevels::ListOfRunningGame);
  LevelStart::SetUserLevelProvenCheck(&UserLevels::IsProvenInRunningGame);
}
