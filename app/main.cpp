// pelmora: the game, in a window or headless. See engine/app/App.h and the README.
#include <cstdio>

#include "engine/app/App.h"
#include "engine/app/AppOptions.h"
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/RegisterUiTypes.h"
#include "game/flow/RegisterGameTypes.h"
#include "game/menu/RegisterGameMenuTypes.h"

// Every component type a scene or template may name, module by module, engine first.
static void RegisterTypes(pel::ComponentRegistry& registry) {
  pel::RegisterPhysicsTypes(registry);
  pel::RegisterRenderTypes(registry);
  pel::RegisterAudioTypes(registry);
  pel::RegisterUiTypes(registry);
  RegisterGameTypes(registry);
  RegisterGameMenuTypes(registry);
}

int main(int argc, char** argv) {
  pel::ParsedOptions parsed = pel::ParseAppOptions(argc, argv);
  if (!parsed.ok()) {
    std::fprintf(stderr, "pelmora: %s\n%s", parsed.error.c_str(), pel::AppUsage().c_str());
    return pel::App::kExitBadArguments;
  }
  RegisterTypes(pel::ComponentRegistry::Get());
  pel::App app(std::move(parsed.options));
  return app.Run();
}
