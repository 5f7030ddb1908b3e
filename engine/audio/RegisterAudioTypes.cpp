/*
 * Makes AudioSource known to the registry under the name "AudioSource".
 */
#include "engine/audio/RegisterAudioTypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"

namespace pel {

void RegisterAudioTypes(ComponentRegistry& registry) { registry.Register<AudioSource>("AudioSource"); }

}  // namespace pel
