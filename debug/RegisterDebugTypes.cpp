/*
 * Maps the debug components to their type names; a class left out here cannot be created by name.
 */
#include "debug/RegisterDebugTypes.h"

#include "debug/DebugEntry.h"
#include "debug/Test.h"
#include "debug/TestAntiAddiction.h"
#include "engine/core/ComponentRegistry.h"

void RegisterDebugTypes(pel::ComponentRegistry& registry) {
  registry.Register<DebugEntry>("DebugEntry");
  registry.Register<Test>("Test");
  registry.Register<TestAntiAddiction>("TestAntiAddiction");
}
