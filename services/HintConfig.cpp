/*
 * Finds a wave's hint settings by order number, sorting the list first, and falls back to the
 * global hint size when no entry matches.
 */
#include "services/HintConfig.h"

#include <algorithm>

#include "services/PelmoraSetting.h"

void HintConfig::Reflect(pel::Fields<HintConfig>& f) {
  f.Add("stageId", &HintConfig::stageId).Add("patternList", &HintConfig::patternList);
}

std::vector<WaveHintConfig>& HintConfig::PatternList() {
  // Stable, so entries with equal order keep their authored sequence and the first authored one
  // wins the lookup.
  std::stable_sort(patternList.begin(), patternList.end(),
                   [](const WaveHintConfig& a, const WaveHintConfig& b) { return a.order < b.order; });
  return patternList;
}

const WaveHintConfig* HintConfig::GetWaveHintConfig(int order) {
  for (const WaveHintConfig& w : PatternList())
    if (w.order == order) return &w;
  return nullptr;
}

float HintConfig::GetWaveHintSize(int order) {
  if (const WaveHintConfig* w = GetWaveHintConfig(order)) return w->GetHintSize();
  return Pelmora::PelmoraSetting::instance().GetHintBoxColliderSize();
}
