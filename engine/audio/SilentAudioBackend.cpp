/*
 * Hands out voice numbers as slots of used_, lowest free slot first, with count_ tracking how many
 * are taken.
 */
#include "engine/audio/SilentAudioBackend.h"

namespace pel {

int SilentAudioBackend::Start(const std::shared_ptr<AudioClip>& clip, double, bool, float) {
  if (!clip) return -1;
  std::size_t i = 0;
  while (i < used_.size() && used_[i]) ++i;
  if (i == used_.size()) used_.push_back(false);
  used_[i] = true;
  ++count_;
  return static_cast<int>(i);
}

void SilentAudioBackend::Release(int voice) {
  // Releasing a voice twice must not lower count_ again.
  if (voice < 0 || static_cast<std::size_t>(voice) >= used_.size() || !used_[voice]) return;
  used_[voice] = false;
  --count_;
}

}  // namespace pel
