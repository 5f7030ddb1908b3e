/*
 * Makes the test scene's driver available to the registry as "Main".
 */
#include "sdk/core/RegisterSdkCoreTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "sdk/core/Main.h"

void RegisterSdkCoreTypes(pel::ComponentRegistry& registry) { registry.Register<Main>("Main"); }
