#pragma once
// What the canvases draw in one frame, in drawing order, in screen pixels. Built by the UI
// render system and replayed onto the frame's surface; tests read it to check layout.
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextBitmap.h"

namespace pel {

class GameObject;
class Sprite;

struct UiDrawCommand {
  enum class Kind { Rect, Sprite, Mask };
  Kind kind = Kind::Rect;
  Rect rect;                               // destination in screen pixels
  float clipX0 = 0, clipX1 = 0;            // the visible columns (a horizontal fill), in screen pixels
  Color color;                             // straight alpha, canvas-group alpha included
  float radius = 0;                        // rounded corners, in screen pixels (Rect and Sprite)
  std::shared_ptr<const Sprite> sprite;    // Sprite
  Rect uv{0, 0, 1, 1};                     // Sprite: part of the sprite shown, 0..1
  std::shared_ptr<const TextBitmap> mask;  // Mask: drawn stretched over rect
  const GameObject* source = nullptr;      // the element that drew it; valid for this frame
};

struct UiDrawList {
  std::vector<UiDrawCommand> commands;
  void Clear() { commands.clear(); }
};

}  // namespace pel
