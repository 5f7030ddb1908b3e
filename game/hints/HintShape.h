#pragma once
// A solution shape that hint 2 made solid answers a tap as the player's own shapes do: it is
// removed, so a level whose answer taps a shape away can be played with the hint's shapes too.
// Added by the hint manager when an outline turns solid; not while the level is complete.
#include "engine/core/Component.h"

class HintShape : public pel::Component {
 public:
  void OnPointerDown() override;
};
