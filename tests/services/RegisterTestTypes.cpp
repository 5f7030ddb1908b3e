// The component types the scenes and templates of this test program name.
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/render/RegisterRenderTypes.h"
#include "support/EngineTest.h"

namespace pel::test {

void RegisterTestTypes(ComponentRegistry& registry) {
  pel::RegisterRenderTypes(registry);
  pel::RegisterAudioTypes(registry);
}

}  // namespace pel::test
