/*
 * Lists the fields of one sound table row for loading by name.
 */
#include "services/SoundConfig.h"

void SoundConfig::Reflect(pel::Fields<SoundConfig>& f) {
  f.Add("type", &SoundConfig::type)
      .Add("audioClip", &SoundConfig::audioClip)
      .Add("volume", &SoundConfig::volume)
      .Add("loop", &SoundConfig::loop);
}
