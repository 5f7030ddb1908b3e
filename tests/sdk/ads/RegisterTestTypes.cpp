// The component types the scenes and templates of this test program name.
#include "engine/core/ComponentRegistry.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/RegisterUiTypes.h"
#include "support/EngineTest.h"

namespace pel::test {

void RegisterTestTypes(ComponentRegistry& registry) {
  pel::RegisterRenderTypes(registry);
  pel::RegisterUiTypes(registry);
}

}  // namespace pel::test
