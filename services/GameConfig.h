#pragma once
// The settings asset "Vantu/GameConfig": per-level hint settings and the sound table. Loaded on
// first access and kept for the run; while the resource is missing there is no asset and every
// access tries again. Main thread only.
#include <memory>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/RuntimeStatic.h"
#include "services/HintConfig.h"
#include "services/SoundConfig.h"
#include "services/SoundType.h"

namespace Pelmora {

class GameConfig {
 public:
  static constexpr const char* RES_CONFIG_PATH = "Vantu/GameConfig";

  bool releaseBuild = false;
  std::vector<HintConfig> hintConfigs;    // by level index
  std::vector<SoundConfig> soundConfigs;  // by SoundType value, one row per member

  // The asset, loading it when none is held; null while the resource is missing or unreadable
  // (logged). Valid until the Runtime ends.
  static GameConfig* Inst();

  bool IsDebugMode() const { return !releaseBuild; }
  // The sound table row at position type (whatever its own type field says); null, with an
  // error logged, when the table is too short.
  const SoundConfig* GetAudioClip(SoundType type) const;

  static void Reflect(pel::Fields<GameConfig>& f);

 private:
  static inline pel::RuntimeStatic<std::unique_ptr<GameConfig>> _instance;
};

}  // namespace Pelmora
