#pragma once
// Every component type of the game, for benchmarks that build the game's scenes.
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/RegisterUiTypes.h"
#include "game/flow/RegisterGameTypes.h"
#include "game/menu/RegisterGameMenuTypes.h"

inline void RegisterBenchTypes() {
  pel::ComponentRegistry& registry = pel::ComponentRegistry::Get();
  pel::RegisterPhysicsTypes(registry);
  pel::RegisterRenderTypes(registry);
  pel::RegisterAudioTypes(registry);
  pel::RegisterUiTypes(registry);
  RegisterGameTypes(registry);
  RegisterGameMenuTypes(registry);
}
