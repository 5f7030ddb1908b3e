// The component types the scenes and templates of this test program name.
#include "engine/core/ComponentRegistry.h"
#include "support/EngineTest.h"

namespace pel::test {

void RegisterTestTypes(ComponentRegistry& registry) {
  (void)registry;  // nothing here names a component type
}

}  // namespace pel::test
