// The component types the scenes and templates of this test program name.
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "support/EngineTest.h"

namespace pel::test {

void RegisterTestTypes(ComponentRegistry& registry) { pel::RegisterPhysicsTypes(registry); }

}  // namespace pel::test
