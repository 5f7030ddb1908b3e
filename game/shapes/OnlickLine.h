#pragma once
// The tap-to-remove tutorial line of an early level: shown with its explanatory text until the
// player taps it once; the tap bursts it into the vanish effect, plays the death sound and hides
// both, and is remembered ("LEVEL2LICK") so later runs never show them again.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace pel {
class MeshRenderer;
}

class OnlickLine : public pel::Component {
 public:
  static constexpr const char* lickKey = "LEVEL2LICK";

  pel::Handle<pel::GameObject> tutorial_Text;  // authored
  pel::Handle<pel::MeshRenderer> lineMesh;     // authored: the line's body

  static void Reflect(pel::Fields<OnlickLine>& f);

  void Start() override;
  // Also bound to a UI event where the line is a UI element.
  void OnPointerDown() override;
};
