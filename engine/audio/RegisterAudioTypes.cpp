#include "engine/audio/RegisterAudioTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/audio/AudioSource.h"

namespace pel {

void RegisterAudioTypes(ComponentRegistry& registry) {
  registry.Register<AudioSource>("AudioSource");
}

}  // namespace pel
