#include "sdk/core/sample/RegisterSdkSampleTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/RegisterUiTypes.h"
#include "sdk/core/sample/Main.h"

void RegisterSdkSampleTypes(pel::ComponentRegistry& registry) {
  // The types of the modules below first.
  pel::RegisterUiTypes(registry);
  registry.Register<Main>("Main");
}
