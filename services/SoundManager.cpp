/*
 * Plays a sound by finding its row in the GameConfig table, copying clip, volume and loop flag
 * onto an audio source and starting it. Effects borrow an idle source from the pool, while music
 * keeps one source. Sources are held by handles that can turn null, so each is tested before use.
 */
#include "services/SoundManager.h"

#include "engine/core/Runtime.h"
#include "services/GameConfig.h"
#include "services/SoundConfig.h"

void SoundManager::EnsureSoundRoot() {
  if (soundRoot) return;
  pel::GameObject* root = pel::Runtime::Current().CreateObject(kSoundRootName);
  pel::DontDestroyOnLoad(root);
  soundRoot = root;
}

// Needs EnsureSoundRoot to have run first, as soundRoot is used unchecked.
pel::AudioSource* SoundManager::NewSource() {
  auto* source = soundRoot->AddComponent<pel::AudioSource>();
  source->playOnAwake = false;
  return source;
}

// Null covers a missing asset, a type outside the table and a row without a clip, so callers need
// one test.
const SoundConfig* SoundManager::Row(SoundType type) {
  const Pelmora::GameConfig* config = Pelmora::GameConfig::Inst();
  if (!config) return nullptr;
  const SoundConfig* row = config->GetAudioClip(type);
  return row && row->audioClip ? row : nullptr;
}

void SoundManager::Apply(pel::AudioSource& source, const SoundConfig& row) {
  source.clip = row.audioClip;
  source.volume = row.volume;
  source.loop = row.loop;
  source.Play();
}

// A paused source goes on from where it stood, a stopped one with a clip starts over, and a
// playing one is left alone.
void SoundManager::Resume(pel::AudioSource& source) {
  if (source.isPaused()) source.UnPause();
  else if (!source.isPlaying() && source.clip) source.Play();
}

// With one source playing and a second idle, the second is reused; with both playing, a third is
// added.
pel::AudioSource* SoundManager::UnusedToUsed() {
  for (auto& handle : usedSoundAudioSourceList)
    if (pel::AudioSource* source = handle.get(); source && !source->isPlaying()) return source;
  pel::AudioSource* source = NewSource();
  usedSoundAudioSourceList.emplace_back(source);
  return source;
}

void SoundManager::PlaySound(SoundType type, float /*volume*/, bool /*isLoop*/) {
  EnsureSoundRoot();
  if (!sound_State) return;
  // Looked up before a source is taken, so a missing clip adds nothing to the pool.
  const SoundConfig* row = Row(type);
  if (!row) return;
  Apply(*UnusedToUsed(), *row);
}

void SoundManager::PlayBgMusic(SoundType type, float /*volume*/, bool /*isLoop*/) {
  EnsureSoundRoot();
  if (!music_State) return;
  const SoundConfig* row = Row(type);
  if (!row) return;
  if (!bgMusicAudio) bgMusicAudio = NewSource();
  Apply(*bgMusicAudio, *row);
}

void SoundManager::MusicState(bool value) {
  music_State = value;
  pel::AudioSource* music = bgMusicAudio.get();
  if (!music) return;
  if (value) Resume(*music);
  else music->Stop();
}

void SoundManager::PauseBgMusic() {
  if (!music_State) return;
  if (pel::AudioSource* music = bgMusicAudio.get()) music->Pause();
}

void SoundManager::PlayBgMusic() {
  if (!music_State) return;
  if (pel::AudioSource* music = bgMusicAudio.get()) Resume(*music);
}

// Lasts on each source only until Apply next writes the table's volume to it.
void SoundManager::ChangeAllSoundVolume(float volume) {
  for (auto& handle : usedSoundAudioSourceList)
    if (pel::AudioSource* source = handle.get()) source->volume = volume;
}

void SoundManager::ChangeBgMusicVolume(float volume) {
  if (pel::AudioSource* music = bgMusicAudio.get()) music->volume = volume;
}

void SoundManager::StopAllSound() {
  // With effects off this returns early, so the music is not stopped either.
  if (!sound_State) return;
  for (auto& handle : usedSoundAudioSourceList)
    if (pel::AudioSource* source = handle.get()) source->Stop();
  if (pel::AudioSource* music = bgMusicAudio.get()) music->Stop();
  usedSoundAudioSourceList.clear();
}

void SoundManager::PauseAllSound() {
  for (auto& handle : usedSoundAudioSourceList)
    if (pel::AudioSource* source = handle.get()) source->Pause();
  if (pel::AudioSource* music = bgMusicAudio.get()) music->Pause();
}

void SoundManager::PlayAllSound() {
  if (!sound_State) return;
  for (auto& handle : usedSoundAudioSourceList)
    if (pel::AudioSource* source = handle.get()) Resume(*source);
  if (pel::AudioSource* music = bgMusicAudio.get()) Resume(*music);
}
