#pragma once
// Layout of a canvas element. The element's rectangle is placed inside its parent's rectangle:
// the anchors pick a point or a stretch of the parent (0..1 from its bottom-left corner), the
// pivot is the element's own reference point (0..1 of its size), anchoredPosition moves the
// pivot away from the anchors and sizeDelta is the size beyond the anchors' stretch. Values are
// in canvas units (the canvas's reference resolution) with y pointing up, as UI is authored.
// The object's Transform adds its local scale about the pivot, inherited by the children (the
// animation component uses it for pop-ups); its position and rotation do not move UI elements.
// An object under a canvas without a RectTransform fills its parent's rectangle.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace pel {

class Canvas;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float ax, float ay, float w, float h) : x(ax), y(ay), width(w), height(h) {}
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

// Where an element sits: its rectangle in the root canvas's space (canvas units, y up, before
// scaling) and the map from that space to screen pixels (origin top-left, y down) that carries
// the canvas scale and every local scale above and on the element.
struct UiSpace {
  Rect rect;
  float ax = 1, cx = 0;      // screen x = x * ax + cx
  float ay = -1, cy = 0;     // screen y = y * ay + cy
  Canvas* canvas = nullptr;  // the root canvas

  Vec2 ToScreen(Vec2 canvasPoint) const { return {canvasPoint.x * ax + cx, canvasPoint.y * ay + cy}; }
  Vec2 FromScreen(Vec2 screen) const;
  // The element's rectangle in screen pixels (top-left corner, positive size).
  Rect ScreenRect() const;
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta{100, 100};
  // When not zero: a box of this size (canvas units) centred on the parent's centre must lie
  // whole inside the parent with 4 % to spare, and the element is scaled down about that centre
  // as far as that needs (never up). Siblings with the same box shrink together as one panel;
  // a panel authored for the reference resolution stays whole on a canvas made larger.
  Vec2 fitContent{0, 0};

  static void Reflect(Fields<RectTransform>& f);

  // The element's rectangle within a parent rectangle, both in the same space.
  Rect RectIn(const Rect& parent) const;
  // The element's rectangle in its parent's space (relative to the parent's bottom-left).
  Rect rect() const;
  Vec2 size() const;

  // Stretches the element over its whole parent.
  void SetStretch();

  // Screen placement of this element; false (and an empty space) when the object is not under
  // an active root canvas.
  bool Resolve(UiSpace& out) const;
  Rect ScreenRect() const;
  bool ContainsScreenPoint(Vec2 screen) const;
  // Moves the pivot to a screen point (a dragged element follows the pointer).
  void SetScreenPosition(Vec2 screen);

  // Placement of one object from its parent's; an object without a RectTransform fills the
  // parent. Used by the layout walks that visit a whole canvas top-down.
  static UiSpace ChildSpace(const UiSpace& parent, const GameObject& child);
  // The scale fitContent asks for inside a parent rectangle (1 when it is unset).
  static float FitScale(const RectTransform& rt, const Rect& parent);
  // Placement of any object under a root canvas, walking up from it.
  static bool ResolveObject(const GameObject& object, UiSpace& out);
};

}  // namespace pel
