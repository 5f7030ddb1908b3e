#pragma once
// One row of the sound table: the clip of one sound, its volume and whether it loops.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Fields.h"
#include "services/SoundType.h"

struct SoundConfig {
  SoundType type = SoundType::BGM_Music;  // documentary: the table is looked up by position
  std::shared_ptr<pel::AudioClip> audioClip;
  float volume = 1;  // 0 to 1
  bool loop = false;

  static void Reflect(pel::Fields<SoundConfig>& f);
};
