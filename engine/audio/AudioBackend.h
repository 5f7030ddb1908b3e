#pragma once
// What the audio system needs from a sound output: voices that play a clip, change volume,
// pause, resume and stop. The system keeps the time of every source itself, so a back end only
// makes (or skips making) the sound. Implementations: MixerAudioBackend (SDL2_mixer, one
// channel per voice) and SilentAudioBackend (no device). Main thread only.
#include <memory>

namespace pel {

class AudioClip;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  // "mixer" or "silent", for logs and tests.
  virtual const char* name() const = 0;
  // True when the back end sends sound to a device.
  virtual bool isDevice() const = 0;

  // Gets clip ready so that a later Start does not stall on decoding. Optional.
  virtual void Prepare(const std::shared_ptr<AudioClip>& /*clip*/) {}
  // Starts clip on a voice of its own, offset seconds in. With loop and offset 0 the voice
  // repeats the whole clip until released; a voice started at an offset plays to the clip's
  // end once, and the system starts it again from 0 when a looping source wraps. Returns the
  // voice (>= 0), or -1 when the clip cannot be played (logged by the back end).
  virtual int Start(const std::shared_ptr<AudioClip>& clip, double offset, bool loop, float volume) = 0;
  // volume 0 to 1.
  virtual void SetVolume(int voice, float volume) = 0;
  virtual void Pause(int voice) = 0;
  virtual void Resume(int voice) = 0;
  // Silences the voice and frees it for reuse.
  virtual void Release(int voice) = 0;
  // Voices started and not yet released.
  virtual int voiceCount() const = 0;
};

}  // namespace pel
