#pragma once
// The per-hint physical settings of one level, authored in GameConfig.hintConfigs (one entry
// per level, by level index).
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "services/WaveHintConfig.h"

struct HintConfig {
  std::string stageId;  // documentary: lookup is by position
  std::vector<WaveHintConfig> patternList;

  // patternList, sorted in place by ascending order on every access.
  std::vector<WaveHintConfig>& PatternList();
  // The first entry of PatternList with this order, or null. Valid until the list changes.
  const WaveHintConfig* GetWaveHintConfig(int order);
  // hintSize of that entry; PelmoraSetting's GetHintBoxColliderSize when there is none.
  float GetWaveHintSize(int order);

  static void Reflect(pel::Fields<HintConfig>& f);
};
