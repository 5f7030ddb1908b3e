/*
 * Keeps one entry in voices_ for each started source and moves its time on in Advance, whatever
 * the back end does. Sources call StartSource, PauseSource, ResumeSource and StopSource; Restart
 * is the one place that asks the back end for a voice. A voice of -1 means no sound, yet the
 * source is still timed and ends or wraps as usual. Changes to clip, volume, mute and loop are not
 * announced but noticed in the next Advance.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/Debug.h"

namespace pel {

namespace {
// Frame times summed in floating point land a hair short of a clip's length.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

AudioSystem::AudioSystem() : backend_(std::make_unique<SilentAudioBackend>()) {}

// Voices are released while their back end still exists. Sources that outlive the system are set
// to stopped, so their destructors return early instead of calling back into it.
AudioSystem::~AudioSystem() {
  for (Voice& v : voices_) {
    if (v.voice >= 0) backend_->Release(v.voice);
    if (AudioSource* s = v.source.get()) {
      s->state_ = AudioSource::State::Stopped;
      s->time_ = 0;
      s->playingClip_.reset();
    }
  }
  voices_.clear();
  backend_.reset();
}

bool AudioSystem::OpenDevice() {
  if (deviceOpen()) return true;
  std::string why;
  auto mixer = MixerAudioBackend::Open(&why);
  if (!mixer) {
    Debug::LogWarning("[Audio] no sound device (" + why + "): the game runs silent");
    return false;
  }
  Debug::Log("[Audio] sound device open: " + std::to_string(mixer->frequency()) + " Hz, " +
             std::to_string(mixer->deviceChannels()) + " channels");
  UseBackend(std::move(mixer));
  return true;
}

void AudioSystem::UseSilent() {
  if (!deviceOpen()) return;
  UseBackend(std::make_unique<SilentAudioBackend>());
}

void AudioSystem::UseBackend(std::unique_ptr<AudioBackend> backend) {
  if (!backend) return;
  // Voice numbers mean something only to the back end that gave them out, so they are released and
  // cleared before it is replaced.
  for (Voice& v : voices_) {
    if (v.voice >= 0) backend_->Release(v.voice);
    v.voice = -1;
  }
  backend_ = std::move(backend);
  // Clips are prepared before any source restarts, so that decoding does not delay the restarts.
  for (auto& [path, clip] : clips_) backend_->Prepare(clip);
  // Sources carry on where they are, now on the new output.
  for (Voice& v : voices_) {
    AudioSource* s = v.source.get();
    if (!s || s->state_ == AudioSource::State::Stopped) continue;
    Restart(v, *s, s->time_);
    // Restart begins to sound at once, so a paused source is paused again on the new voice.
    if (s->state_ == AudioSource::State::Paused && v.voice >= 0) backend_->Pause(v.voice);
  }
}

int AudioSystem::playingCount() const {
  int n = 0;
  for (const Voice& v : voices_)
    if (const AudioSource* s = v.source.get())
      if (s->state_ == AudioSource::State::Playing) ++n;
  return n;
}

int AudioSystem::VoiceOf(const AudioSource& source) const {
  const Voice* v = Find(source);
  return v ? v->voice : -1;
}

// The address alone could match an entry whose source is gone and whose memory now holds another
// one; the handle rules that out.
AudioSystem::Voice* AudioSystem::Find(const AudioSource& source) {
  for (Voice& v : voices_)
    if (v.raw == &source && v.source.get() == &source) return &v;
  return nullptr;
}

const AudioSystem::Voice* AudioSystem::Find(const AudioSource& source) const {
  return const_cast<AudioSystem*>(this)->Find(source);
}

float AudioSystem::EffectiveVolume(const AudioSource& source) const {
  return source.mute ? 0.f : std::clamp(source.volume, 0.f, 1.f);
}

void AudioSystem::Restart(Voice& v, AudioSource& source, double offset) {
  if (v.voice >= 0) backend_->Release(v.voice);
  source.appliedVolume_ = EffectiveVolume(source);
  v.voice = source.playingClip_ ? backend_->Start(source.playingClip_, offset, source.loop, source.appliedVolume_) : -1;
  // Only a looping start from 0 repeats by itself. A loop started at 1.5 s plays its tail once and
  // needs Advance to restart it at the wrap.
  v.voiceLoops = source.loop && offset <= 0;
}

void AudioSystem::StartSource(AudioSource& source, double offset) {
  Voice* v = Find(source);
  // An existing entry is reused, and Restart releases its old voice, so playing again never layers
  // a source over itself.
  if (!v) {
    voices_.push_back(Voice{Handle<AudioSource>(&source), &source, -1, false});
    v = &voices_.back();
  }
  source.state_ = AudioSource::State::Playing;
  source.time_ = offset;
  source.playingClip_ = source.clip;
  Restart(*v, source, offset);
}

void AudioSystem::PauseSource(AudioSource& source) {
  source.state_ = AudioSource::State::Paused;
  if (Voice* v = Find(source); v && v->voice >= 0) backend_->Pause(v->voice);
}

void AudioSystem::ResumeSource(AudioSource& source) {
  source.state_ = AudioSource::State::Playing;
  if (Voice* v = Find(source); v && v->voice >= 0) backend_->Resume(v->voice);
}

void AudioSystem::StopSource(AudioSource& source) {
  source.state_ = AudioSource::State::Stopped;
  source.time_ = 0;
  source.playingClip_.reset();
  for (auto it = voices_.begin(); it != voices_.end(); ++it) {
    // Matches by address only, so the entry is found even if its handle no longer resolves.
    if (it->raw != &source) continue;
    if (it->voice >= 0) backend_->Release(it->voice);
    voices_.erase(it);
    return;
  }
}

void AudioSystem::SampleInput() { Advance(Runtime::Current().unscaledDeltaTime()); }

void AudioSystem::Advance(double seconds) {
  if (seconds < 0) seconds = 0;
  // No increment here: after an erase, index i already holds the next entry.
  for (std::size_t i = 0; i < voices_.size();) {
    Voice& v = voices_[i];
    AudioSource* s = v.source.get();
    bool ended = !s || s->state_ == AudioSource::State::Stopped || !s->playingClip_;
    // Giving a source another clip ends what it was playing.
    if (!ended && s->clip != s->playingClip_) ended = true;
    if (!ended) {
      float vol = EffectiveVolume(*s);
      if (vol != s->appliedVolume_ && v.voice >= 0) backend_->SetVolume(v.voice, vol);
      // Stored even without a voice, and for paused sources too, so the back end hears of each
      // change once.
      s->appliedVolume_ = vol;
      if (s->state_ == AudioSource::State::Playing) {
        double length = s->playingClip_->lengthSeconds();
        s->time_ += seconds;
        // Ten frames of 0.1 s add up to just under 1.0; the tolerance still ends a 1 s clip on the
        // tenth.
        if (s->time_ + kTimeEpsilon >= length) {
          // A clip of length 0 ends even when looping, since fmod by 0 would turn the time into
          // NaN.
          if (s->loop && length > 0) {
            // Copes with a step longer than the clip: 2.0 s into a 0.75 s loop is 0.5 s. A time a
            // hair below the length passes through fmod unchanged, so the next line makes it 0.
            s->time_ = std::fmod(s->time_, length);
            if (s->time_ + kTimeEpsilon >= length) s->time_ = 0;
            // A voice that was not looping by itself (started part way, or loop switched on
            // since) starts over at the wrap and loops from then on.
            if (!v.voiceLoops) Restart(v, *s, 0);
          } else {
            ended = true;
          }
        }
      }
    }
    if (ended) {
      // This also silences a voice that repeats by itself after loop was switched off.
      if (v.voice >= 0) backend_->Release(v.voice);
      if (s) {
        s->state_ = AudioSource::State::Stopped;
        s->time_ = 0;
        s->playingClip_.reset();
      }
      voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
}

std::shared_ptr<AudioClip> AudioSystem::CachedClip(const std::string& path) const {
  auto it = clips_.find(path);
  return it == clips_.end() ? nullptr : it->second;
}

void AudioSystem::CacheClip(const std::shared_ptr<AudioClip>& clip) {
  if (!clip) return;
  // Replaces an earlier clip of the same path; sources already playing that one keep it through
  // their own pointers.
  clips_[clip->path()] = clip;
  backend_->Prepare(clip);
}

}  // namespace pel
