#pragma once
// How thick a drawn outline is, in the sense a player sees it: an outline whose every part is
// thinner than a given width reads as a stroke, not as a shape, whatever tiny area a hand's
// wobble or the pixel grid leaves inside it.
#include <vector>

#include "engine/core/Math.h"

namespace Pelmora {

// True when nothing of the closed outline is `width` thick: shrunk inward by half of `width`,
// no area is left. An outline that crosses itself counts everything it winds around; one with
// fewer than three points is thin.
bool IsThinnerThan(const std::vector<pel::Vec2>& outline, float width);

}  // namespace Pelmora
