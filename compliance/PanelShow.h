#pragma once
// What the compliance panels share: their own canvas switches them, the mask shows with a
// colour of black at the given alpha.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace compliance_panels {

// Enables or disables the canvas on panel's own object.
void SetCanvas(pel::Component* panel, bool shown);
bool CanvasShown(const pel::Component* panel);
// Shows mask (coloured black at alpha) or hides it.
void SetMask(const pel::Handle<pel::GameObject>& mask, bool shown, float alpha = 1.0f);

}  // namespace compliance_panels
