// The component types the scenes and templates of this test program name.
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/RegisterUiTypes.h"
#include "game/flow/RegisterGameTypes.h"
#include "game/hints/RegisterGameHintsTypes.h"
#include "game/menu/RegisterGameMenuTypes.h"
#include "support/EngineTest.h"

namespace pel::test {

// The engine's physics, render, audio and UI types are registered first, then the game's own. The
// list is fixed, so a test scene that names a component from another module needs that module's
// call added here.
void RegisterTestTypes(ComponentRegistry& registry) {
  pel::RegisterPhysicsTypes(registry);
  pel::RegisterRenderTypes(registry);
  pel::RegisterAudioTypes(registry);
  pel::RegisterUiTypes(registry);
  RegisterGameHintsTypes(registry);
  RegisterGameTypes(registry);
  RegisterGameMenuTypes(registry);
}

}  // namespace pel::test
