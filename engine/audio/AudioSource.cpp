/*
 * Holds the playback state of one source and checks whether a request is allowed, while
 * AudioSystem does the work and changes state_, time_ and playingClip_ as a friend. Enabling leads
 * to Play and disabling to Stop, so a source has a running voice only while it is enabled.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"

namespace pel {

void AudioSource::Reflect(Fields<AudioSource>& f) {
  f.Add("clip", &AudioSource::clip)
      .Add("loop", &AudioSource::loop)
      .Add("volume", &AudioSource::volume)
      .Add("mute", &AudioSource::mute)
      .Add("playOnAwake", &AudioSource::playOnAwake);
}

// State, time and playing clip are left at their defaults, so the copy lays no claim to the
// original's voice.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      loop(other.loop),
      volume(other.volume),
      mute(other.mute),
      playOnAwake(other.playOnAwake) {}

// Looks the runtime and the system up in forms that may give null, so a source can outlive both.
AudioSource::~AudioSource() {
  if (state_ == State::Stopped) return;
  if (Runtime* rt = Runtime::CurrentOrNull())
    if (AudioSystem* audio = rt->FindService<AudioSystem>()) audio->StopSource(*this);
}

bool AudioSource::CanPlay(const char* what) const {
  std::string who = gameObject() ? "\"" + gameObject()->name() + "\"" : "an unattached source";
  if (!gameObject() || !gameObject()->isLive()) {
    Debug::LogWarning(std::string("[Audio] ") + what + " on " + who + ": not in a running scene");
    return false;
  }
  if (!isActiveAndEnabled()) {
    Debug::LogWarning(std::string("[Audio] ") + what + " on " + who + ": the source is disabled or inactive");
    return false;
  }
  if (!clip) {
    Debug::LogWarning(std::string("[Audio] ") + what + " on " + who + ": no clip");
    return false;
  }
  return true;
}

void AudioSource::Play() {
  if (!CanPlay("Play")) return;
  // Recorded before the start, so the trace shows the sound even when the back end gives no voice.
  Trace::Record(TraceRecord{"sound", {{"clip", clip->path()}}});
  Runtime::Current().Service<AudioSystem>().StartSource(*this, 0);
}

void AudioSource::Pause() {
  if (state_ == State::Playing) Runtime::Current().Service<AudioSystem>().PauseSource(*this);
}

void AudioSource::UnPause() {
  if (state_ == State::Paused) Runtime::Current().Service<AudioSystem>().ResumeSource(*this);
}

void AudioSource::Stop() {
  if (state_ != State::Stopped) Runtime::Current().Service<AudioSystem>().StopSource(*this);
}

void AudioSource::SetTime(float seconds) {
  if (state_ == State::Stopped) return;
  if (clip != playingClip_) {  // the clip was changed: the system would stop it anyway
    Stop();
    return;
  }
  // On a 2 s clip, 5 becomes 2.0, and the next Advance ends or wraps a playing source.
  double t = std::clamp(static_cast<double>(seconds), 0.0, playingClip_->lengthSeconds());
  bool paused = state_ == State::Paused;
  AudioSystem& audio = Runtime::Current().Service<AudioSystem>();
  audio.StartSource(*this, t);
  // StartSource always leaves the source playing, so a paused one has to be paused again.
  if (paused) audio.PauseSource(*this);
}

void AudioSource::OnEnable() {
  // Testing clip here keeps a source without one from logging Play's warning on every enable.
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace pel
