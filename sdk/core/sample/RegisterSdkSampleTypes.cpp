/*
 * Makes the Main component available to the registry as "Main".
 */
#include "sdk/core/sample/RegisterSdkSampleTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "sdk/core/sample/Main.h"

void RegisterSdkSampleTypes(pel::ComponentRegistry& registry) { registry.Register<Main>("Main"); }
