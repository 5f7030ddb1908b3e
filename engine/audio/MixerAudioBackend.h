#pragma once
// Sound through SDL2_mixer: one mixer channel per voice, clips decoded once to the device's
// format (on Prepare, or at their first Start). The channel count grows as more sources play at
// once. Owns the SDL audio subsystem and the mixer device for its lifetime.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

namespace pel {

class MixerAudioBackend final : public AudioBackend {
 public:
  // Opens the default device; null, with SDL's reason in whyNot, when it cannot.
  static std::unique_ptr<MixerAudioBackend> Open(std::string* whyNot);
  ~MixerAudioBackend() override;
  MixerAudioBackend(const MixerAudioBackend&) = delete;
  MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

  const char* name() const override { return "mixer"; }
  bool isDevice() const override { return true; }
  void Prepare(const std::shared_ptr<AudioClip>& clip) override;
  int Start(const std::shared_ptr<AudioClip>& clip, double offset, bool loop, float volume) override;
  void SetVolume(int voice, float volume) override;
  void Pause(int voice) override;
  void Resume(int voice) override;
  void Release(int voice) override;
  int voiceCount() const override { return count_; }

  // Device format, as opened.
  int frequency() const { return frequency_; }
  int deviceChannels() const { return deviceChannels_; }
  int mixerChannels() const { return static_cast<int>(used_.size()); }

  // More voices than this at once are refused (logged once): a runaway, not a game.
  static constexpr int kMaxVoices = 256;

 private:
  MixerAudioBackend() = default;
  Mix_Chunk* ChunkFor(const std::shared_ptr<AudioClip>& clip);
  int TakeChannel();

  struct Decoded {
    std::weak_ptr<AudioClip> clip;
    Mix_Chunk* chunk = nullptr;  // null: the clip could not be decoded (logged once)
  };
  std::unordered_map<std::uint64_t, Decoded> decoded_;
  std::vector<bool> used_;
  std::vector<Mix_Chunk*> views_;  // per channel: a view into a chunk for a start at an offset
  int count_ = 0;
  int frequency_ = 0;
  int deviceChannels_ = 0;
  int frameBytes_ = 4;
  bool warnedFull_ = false;
};

}  // namespace pel
