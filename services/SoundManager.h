#pragma once
// The game's sound service: the background music on a source of its own and the effects on a
// pool of sources that grows only when every source is busy. Sounds, volumes and loop flags come
// from the sound table of GameConfig, by SoundType. All sources sit on one object, "SoundAndMusic",
// made on first use and kept across scene loads (made again should it be destroyed). The effects
// and music switches live in memory only and are on at every start. Main thread only; needs a
// live Runtime.
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "services/ISound.h"
#include "services/Singleton.h"
#include "services/SoundType.h"

struct SoundConfig;

class SoundManager : public Singleton<SoundManager>, public ISound {
 public:
  static constexpr const char* kSoundRootName = "SoundAndMusic";

  bool SoundState() const { return sound_State; }
  // Only the switch: effects already playing carry on.
  void SoundState(bool value) { sound_State = value; }
  bool MusicState() const { return music_State; }
  // Plays (true) or stops (false) the music source once one exists; before that only the switch
  // changes.
  void MusicState(bool value);
  // Replaces the holder of new sources.
  void SetSoundRoot(pel::GameObject* root) { soundRoot = root; }

  // Effect type on the first idle pool source (a paused one counts as idle), or on a new one.
  // Nothing while effects are off or the table has no clip for type.
  void PlaySound(SoundType type, float volume, bool isLoop) override;
  // Music type from its start on the music source, made on first use. Nothing (and no source)
  // while music is off or the table has no clip for type.
  void PlayBgMusic(SoundType type, float volume, bool isLoop) override;
  // Pause and resume the music around ads; nothing while music is off or never started.
  void PauseBgMusic();
  void PlayBgMusic();
  void ChangeAllSoundVolume(float volume) override;
  void ChangeBgMusicVolume(float volume) override;
  // Stops every source and forgets the effect sources (they stay on the root); effects on only.
  void StopAllSound() override;
  // Pauses every source, whatever the switches say.
  void PauseAllSound() override;
  // Plays every source again (a paused one from where it stood); effects on only.
  void PlayAllSound() override;

  // The effect sources made so far, in creation order, and the music source (null before the
  // first music start). For the settings panel and tests.
  const std::vector<pel::Handle<pel::AudioSource>>& EffectSources() const { return usedSoundAudioSourceList; }
  pel::AudioSource* MusicSource() const { return bgMusicAudio.get(); }
  pel::GameObject* SoundRoot() const { return soundRoot.get(); }

 private:
  friend class Singleton<SoundManager>;
  SoundManager() = default;

  void EnsureSoundRoot();
  pel::AudioSource* UnusedToUsed();
  pel::AudioSource* NewSource();
  static const SoundConfig* Row(SoundType type);
  static void Apply(pel::AudioSource& source, const SoundConfig& row);
  static void Resume(pel::AudioSource& source);

  std::vector<pel::Handle<pel::AudioSource>> usedSoundAudioSourceList;
  pel::Handle<pel::AudioSource> bgMusicAudio;
  pel::Handle<pel::GameObject> soundRoot;
  bool sound_State = true;
  bool music_State = true;
};
