/*
 * Registers the debug components after the game's own types, adding the button and the two test
 * screens to the same registry.
 */
#include "debug/RegisterDebugTypes.h"

#include "debug/DebugEntry.h"
#include "debug/Test.h"
#include "debug/TestAntiAddiction.h"
#include "engine/core/ComponentRegistry.h"
#include "game/flow/RegisterGameTypes.h"

void RegisterDebugTypes(pel::ComponentRegistry& registry) {
  // The types of the modules below first.
  RegisterGameTypes(registry);
  registry.Register<DebugEntry>("DebugEntry");
  registry.Register<Test>("Test");
  registry.Register<TestAntiAddiction>("TestAntiAddiction");
}
