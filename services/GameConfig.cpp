/*
 * Loads the settings asset on demand into a slot shared by all callers, and finds sound rows by
 * position in its table.
 */
#include "services/GameConfig.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Resources.h"

namespace Pelmora {

void GameConfig::Reflect(pel::Fields<GameConfig>& f) {
  f.Add("releaseBuild", &GameConfig::releaseBuild)
      .Add("hintConfigs", &GameConfig::hintConfigs)
      .Add("soundConfigs", &GameConfig::soundConfigs);
}

GameConfig* GameConfig::Inst() {
  auto& held = *_instance;
  if (!held) {
    auto loaded = std::make_unique<GameConfig>();
    // Stored only after a successful load, so a failure leaves the slot empty and the next call
    // tries again.
    if (pel::LoadSettingsAsset(RES_CONFIG_PATH, *loaded)) held = std::move(loaded);
  }
  return held.get();
}

const SoundConfig* GameConfig::GetAudioClip(SoundType type) const {
  const auto index = static_cast<std::size_t>(type);
  // With 5 rows, types 0 to 4 are found; 5 or a negative value gives null.
  if (static_cast<int>(type) < 0 || index >= soundConfigs.size()) {
    pel::Debug::LogError("[GameConfig] the sound table has no row " + std::to_string(static_cast<int>(type)) +
                         ": it needs one row per SoundType member, in member order");
    return nullptr;
  }
  return &soundConfigs[index];
}

}  // namespace Pelmora
