#pragma once
// Plays one AudioClip at a time on a voice of the audio system. Playback time advances with
// unscaled frame time in the input phase of each frame, on every back end alike, so a silent
// run has the timing a run with sound would have: a non-looping source stops being played once
// its clip's length has passed; a looping one wraps; a paused one keeps its place.
//
// States: stopped, playing, paused. isPlaying() is true only while playing (a paused source is
// not playing). Disabling the component or deactivating its object stops it; enabling it again
// plays it when playOnAwake is set. Main thread only.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace pel {

class AudioSource : public Component {
 public:
  // ---- authored fields ----
  std::shared_ptr<AudioClip> clip;  // null: the source plays nothing
  bool loop = false;
  float volume = 1;         // 0 to 1; taken up by a playing source within a frame
  bool mute = false;        // silences the voice; time still advances
  bool playOnAwake = true;  // play when the component is enabled (created or re-enabled)

  static void Reflect(Fields<AudioSource>& f);

  AudioSource() = default;
  // Copies the authored fields; the copy starts stopped (and plays on enable if playOnAwake).
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  // Starts clip from its beginning, also when playing or paused. Records the trace record
  // {kind "sound", clip: clip->path()}. Without a clip, or on a disabled or inactive source, it
  // logs a warning and plays nothing.
  void Play();
  // Playing -> paused, keeping the time. Otherwise nothing.
  void Pause();
  // Paused -> playing from where it was paused. Otherwise nothing.
  void UnPause();
  // Back to stopped, time 0, voice freed. Safe in any state.
  void Stop();

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  // Seconds into the clip; 0 when stopped. Setting it on a playing or paused source moves the
  // playback there (clamped to the clip); on a stopped source it does nothing.
  float time() const { return static_cast<float>(time_); }
  void SetTime(float seconds);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  enum class State { Stopped, Playing, Paused };
  bool CanPlay(const char* what) const;
  State state_ = State::Stopped;
  double time_ = 0;
  // What the voice was started with, so changes of clip, volume or mute are seen by the system.
  std::shared_ptr<AudioClip> playingClip_;
  float appliedVolume_ = -1;
};

}  // namespace pel
