// The component types the scenes and templates of this test program name.
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/core/ComponentRegistry.h"
#include "support/EngineTest.h"

namespace pel::test {

void RegisterTestTypes(ComponentRegistry& registry) { pel::RegisterAudioTypes(registry); }

}  // namespace pel::test
