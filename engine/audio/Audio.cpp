/*
 * Forwards static calls to the current runtime's AudioSystem, looked up anew each time, so no
 * state lives here.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"

namespace pel {

AudioSystem& Audio::System() { return Runtime::Current().Service<AudioSystem>(); }
bool Audio::OpenDevice() { return System().OpenDevice(); }
void Audio::UseSilent() { System().UseSilent(); }
bool Audio::IsDeviceOpen() { return System().deviceOpen(); }

}  // namespace pel
