#pragma once
// Building canvas elements from code, for the platform stand-ins that draw their own panels:
// an element placed by anchors, a filled (optionally rounded) image, a label. Main thread only.
#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Text.h"

namespace pel {

class GameObject;
class Image;

namespace ui {

// A child of parent with a RectTransform: anchors, size beyond them, position from them.
GameObject* Element(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 size = {0, 0},
                    Vec2 position = {0, 0});
// An image of one colour on o; raycast: it takes presses.
Image* Fill(GameObject* o, Color color, float radius = 0, bool raycast = false);
// A text on o that shrinks to fit its rectangle.
Text* Label(GameObject* o, const std::string& text, int size, Color color, bool bold = false,
            TextAlignment alignment = TextAlignment::MiddleCenter);

}  // namespace ui
}  // namespace pel
