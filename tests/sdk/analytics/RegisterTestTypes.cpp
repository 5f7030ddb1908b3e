#include "engine/core/ComponentRegistry.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/RegisterUiTypes.h"
#include "sdk/core/sample/RegisterSdkSampleTypes.h"
#include "support/EngineTest.h"

namespace pel::test {

// The SDK test scene: its camera, canvas and buttons, and its driver.
void RegisterTestTypes(ComponentRegistry& registry) {
  RegisterRenderTypes(registry);
  RegisterUiTypes(registry);
  RegisterSdkSampleTypes(registry);
}

}  // namespace pel::test
