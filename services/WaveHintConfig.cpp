/*
 * Registers the struct's three fields with pel::Fields under their own names.
 */
#include "services/WaveHintConfig.h"

void WaveHintConfig::Reflect(pel::Fields<WaveHintConfig>& f) {
  f.Add("order", &WaveHintConfig::order)
      .Add("hintSize", &WaveHintConfig::hintSize)
      .Add("isEnable", &WaveHintConfig::isEnable);
}
