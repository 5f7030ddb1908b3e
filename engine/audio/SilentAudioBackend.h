#pragma once
// The back end without a device: voices are bookkeeping only. Used headless and whenever the
// sound device cannot be opened; the audio system keeps the same timing on it.
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace pel {

class SilentAudioBackend final : public AudioBackend {
 public:
  const char* name() const override { return "silent"; }
  bool isDevice() const override { return false; }
  int Start(const std::shared_ptr<AudioClip>& clip, double offset, bool loop, float volume) override;
  void SetVolume(int, float) override {}
  void Pause(int) override {}
  void Resume(int) override {}
  void Release(int voice) override;
  int voiceCount() const override { return count_; }

 private:
  std::vector<bool> used_;
  int count_ = 0;
};

}  // namespace pel
