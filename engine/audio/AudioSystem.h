#pragma once
// The runtime's audio service: the sources that have a voice, the back end that voices them,
// and the clip cache. Created on first use (Runtime::Service<AudioSystem>(), or the Audio
// facade) and destroyed with the runtime, so nothing carries over from one test to the next.
// It starts on the silent back end; the window app calls OpenDevice. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace pel {

class AudioClip;
class AudioSource;

class AudioSystem : public FrameSystem {
 public:
  AudioSystem();
  ~AudioSystem() override;

  // Opens the SDL2_mixer device (44.1 kHz stereo). When that fails (no sound card, no driver)
  // it logs a warning with SDL's reason and stays on, or returns to, the silent back end: the
  // game runs silent and carries on. True when the device is open.
  bool OpenDevice();
  // Closes the device, if open, and goes silent.
  void UseSilent();
  // Installs a back end (tests, other outputs). Sources with a voice move to it at their time.
  void UseBackend(std::unique_ptr<AudioBackend> backend);
  bool deviceOpen() const { return backend_->isDevice(); }
  const char* backendName() const { return backend_->name(); }
  AudioBackend& backend() { return *backend_; }

  // Sources playing now (paused ones not counted).
  int playingCount() const;
  // The back end voice of a source, or -1 when it has none (stopped).
  int VoiceOf(const AudioSource& source) const;

  // Moves every source with a voice on by seconds of playback time. The frame does this in its
  // input phase with the frame's unscaled time; tests may call it directly.
  void Advance(double seconds);

  // The clip cache behind AudioClip::LoadAsset, by resource path.
  std::shared_ptr<AudioClip> CachedClip(const std::string& path) const;
  void CacheClip(const std::shared_ptr<AudioClip>& clip);

  // ---- FrameSystem ----
  int Order() const override { return 100; }
  void SampleInput() override;

 private:
  friend class AudioSource;
  struct Voice {
    Handle<AudioSource> source;
    const AudioSource* raw = nullptr;  // identity only; never dereferenced without the handle
    int voice = -1;
    bool voiceLoops = false;
  };
  // Called by AudioSource.
  void StartSource(AudioSource& source, double offset);
  void PauseSource(AudioSource& source);
  void ResumeSource(AudioSource& source);
  void StopSource(AudioSource& source);
  Voice* Find(const AudioSource& source);
  const Voice* Find(const AudioSource& source) const;
  float EffectiveVolume(const AudioSource& source) const;
  void Restart(Voice& v, AudioSource& source, double offset);

  std::unique_ptr<AudioBackend> backend_;
  std::vector<Voice> voices_;
  std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
};

}  // namespace pel
