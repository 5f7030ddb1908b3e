#pragma once
// How one placed hint of a stage behaves physically.
#include "engine/core/Fields.h"

struct WaveHintConfig {
  int order = 0;          // 1 for the stage's first hint template, 2 for the second, ...
  float hintSize = 0.3f;  // world units the hint's trigger outline is pushed off its outline
  bool isEnable = false;  // the collider stays enabled once the hint has turned solid

  float GetHintSize() const { return hintSize; }
  bool IsEnable() const { return isEnable; }

  static void Reflect(pel::Fields<WaveHintConfig>& f);
};
