#pragma once
// What a sound service offers: music on one source, effects on a pool of sources. The volume and
// loop arguments of the two play operations are accepted for callers' sake; the sound table
// decides both.
#include "services/SoundType.h"

class ISound {
 public:
  virtual ~ISound() = default;
  virtual void PlayBgMusic(SoundType type, float volume, bool isLoop) = 0;
  virtual void PlaySound(SoundType type, float volume, bool isLoop) = 0;
  virtual void ChangeAllSoundVolume(float volume) = 0;
  virtual void ChangeBgMusicVolume(float volume) = 0;
  virtual void StopAllSound() = 0;
  virtual void PauseAllSound() = 0;
  virtual void PlayAllSound() = 0;
};
