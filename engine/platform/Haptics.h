#pragma once
// Haptic impacts. The desktop has no actuator: each impact is logged ("[Haptic] light" or
// "[Haptic] medium"), counted per kind for the current runtime (the counts start at zero with
// each Runtime) and traced as kind "haptic" with field impact "light" or "medium".
// Main thread only.

namespace pel {

enum class HapticImpact { Light, Medium };

// "light" or "medium".
const char* HapticImpactName(HapticImpact impact);

class Haptics {
 public:
  // One impact of the given kind; outside a runtime it is logged and traced but not counted.
  static void Impact(HapticImpact impact);
  // Impacts of that kind in the current runtime so far; 0 without a runtime.
  static int Count(HapticImpact impact);
};

}  // namespace pel
