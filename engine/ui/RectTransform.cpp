/*
 * Computes where canvas elements sit on screen by walking from an object up to its root canvas and
 * composing placements on the way back down. The canvas supplies a rectangle in canvas units and a
 * map to pixels; each step down then derives the child's rectangle from its parent's and folds
 * shrinking and local scale into the map, leaving the rectangle itself unscaled. Nothing is cached
 * here, so each query repeats the walk and sees the current anchors, scales and screen size.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"

namespace pel {

void RectTransform::Reflect(Fields<RectTransform>& f) {
  f.Add("anchorMin", &RectTransform::anchorMin)
      .Add("anchorMax", &RectTransform::anchorMax)
      .Add("pivot", &RectTransform::pivot)
      .Add("anchoredPosition", &RectTransform::anchoredPosition)
      .Add("sizeDelta", &RectTransform::sizeDelta)
      .Add("fitContent", &RectTransform::fitContent);
}

// Inverse of ToScreen. An axis scaled to zero has no inverse, so that coordinate becomes 0 instead
// of a division by zero.
Vec2 UiSpace::FromScreen(Vec2 screen) const {
  return {ax != 0 ? (screen.x - cx) / ax : 0, ay != 0 ? (screen.y - cy) / ay : 0};
}

// The negative ay swaps top and bottom, hence the minimum and absolute values. With ax 2, ay -2
// and cy 1080, the rectangle {10, 20, 100, 50} has corners (20, 1040) and (220, 940), giving {20,
// 940, 200, 100}.
Rect UiSpace::ScreenRect() const {
  Vec2 a = ToScreen({rect.x, rect.y});
  Vec2 b = ToScreen({rect.xMax(), rect.yMax()});
  return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Rect RectTransform::RectIn(const Rect& parent) const {
  float x0 = parent.x + parent.width * anchorMin.x;
  float y0 = parent.y + parent.height * anchorMin.y;
  float x1 = parent.x + parent.width * anchorMax.x;
  float y1 = parent.y + parent.height * anchorMax.y;
  // Equal anchors give no stretch, so sizeDelta is the whole size; with anchors 0 and 1 in a
  // parent 800 wide, a sizeDelta of -20 gives 780, and a centred pivot leaves 10 on both sides.
  float w = (x1 - x0) + sizeDelta.x;
  float h = (y1 - y0) + sizeDelta.y;
  // The pivot sits at the anchors' reference point (interpolated by the pivot) plus the offset.
  float px = x0 + (x1 - x0) * pivot.x + anchoredPosition.x;
  float py = y0 + (y1 - y0) * pivot.y + anchoredPosition.y;
  return {px - w * pivot.x, py - h * pivot.y, w, h};
}

// The parent is moved to the origin, so its own offset drops out. If it cannot be resolved the
// parent rectangle stays zero-sized, and only sizeDelta, pivot and anchoredPosition count.
Rect RectTransform::rect() const {
  UiSpace parent;
  Rect parentRect;
  if (GameObject* o = gameObject();
      o && o->transform().parent() && ResolveObject(*o->transform().parent()->gameObject(), parent))
    parentRect = {0, 0, parent.rect.width, parent.rect.height};
  return RectIn(parentRect);
}

Vec2 RectTransform::size() const {
  UiSpace s;
  if (Resolve(s)) return {s.rect.width, s.rect.height};
  return sizeDelta;
}

// The pivot can stay as it is: with no offset and no extra size it cancels out of RectIn.
void RectTransform::SetStretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  anchoredPosition = {0, 0};
}

float RectTransform::FitScale(const RectTransform& rt, const Rect& parent) {
  // Written as negated comparisons so that NaN also counts as unset. One axis that is not positive
  // is enough to turn fitting off.
  if (!(rt.fitContent.x > 0) || !(rt.fitContent.y > 0)) return 1;
  constexpr float kSpare = 0.96f;
  // The tighter axis decides: a box of 800 x 600 in a parent of 1000 x 500 gives min(1.2, 0.8) =
  // 0.8.
  return std::clamp(std::min(parent.width * kSpare / rt.fitContent.x, parent.height * kSpare / rt.fitContent.y), 0.0f,
                    1.0f);
}

UiSpace RectTransform::ChildSpace(const UiSpace& parent, const GameObject& child) {
  UiSpace s = parent;
  Vec2 pivot{0.5f, 0.5f};
  if (const auto* rt = child.GetComponent<RectTransform>()) {
    s.rect = rt->RectIn(parent.rect);
    pivot = rt->pivot;
    const float fit = FitScale(*rt, parent.rect);
    if (fit < 1) {
      // About the parent's centre: x' = c + f (x - c), under the parent's map.
      const Vec2 c = parent.rect.center();
      s.cx = parent.cx + parent.ax * c.x * (1 - fit);
      s.ax = parent.ax * fit;
      s.cy = parent.cy + parent.ay * c.y * (1 - fit);
      s.ay = parent.ay * fit;
    }
  }
  // The local scale is applied on top of the fitted map, so both factors multiply.
  const UiSpace fitted = s;
  Vec3 scale = child.transform().localScale();
  if (scale.x != 1 || scale.y != 1) {
    // Scale about the pivot: x' = p + s (x - p), composed under the parent's map.
    float px = s.rect.x + s.rect.width * pivot.x;
    float py = s.rect.y + s.rect.height * pivot.y;
    // Keeps the pivot's pixel fixed: with ax 2, cx 0, pivot at 100 and scale 0.5, cx becomes 100
    // and ax 1, so 100 still maps to 200.
    s.cx = fitted.cx + fitted.ax * px * (1 - scale.x);
    s.ax = fitted.ax * scale.x;
    s.cy = fitted.cy + fitted.ay * py * (1 - scale.y);
    s.ay = fitted.ay * scale.y;
  }
  return s;
}

bool RectTransform::ResolveObject(const GameObject& object, UiSpace& out) {
  out = {};
  const Canvas* canvas = object.GetComponent<Canvas>();
  const Transform* parent = object.transform().parent();
  // Only a canvas with no canvas above it starts a new space; a nested one is placed like an
  // ordinary child.
  if (canvas && (!parent || !parent->gameObject()->GetComponentInParent<Canvas>())) {
    float scale = canvas->scaleFactor();
    out.canvas = const_cast<Canvas*>(canvas);
    out.rect = {0, 0, Screen::width() / scale, Screen::height() / scale};
    if (!canvas->ignoreScreenInsets) {
      const float bottom = static_cast<float>(Screen::insetBottom()) / scale;
      const float top = static_cast<float>(Screen::insetTop()) / scale;
      // With scale 2, a screen 2000 high and insets of 100 below and 40 above, y is 50 and the
      // height 1000 - 50 - 20 = 930. The clamp stops large insets from making the height negative.
      out.rect.y = bottom;
      out.rect.height = std::max(0.0f, out.rect.height - bottom - top);
    }
    out.ax = scale;
    out.cx = 0;
    out.ay = -scale;
    // Canvas y 0 maps to the bottom pixel edge even with insets, because those move the rectangle
    // and not the map.
    out.cy = static_cast<float>(Screen::height());
    return true;
  }
  if (!parent) return false;
  UiSpace ps;
  if (!ResolveObject(*parent->gameObject(), ps)) return false;
  out = ChildSpace(ps, object);
  return true;
}

bool RectTransform::Resolve(UiSpace& out) const {
  if (!gameObject()) {
    out = {};
    return false;
  }
  return ResolveObject(*gameObject(), out);
}

Rect RectTransform::ScreenRect() const {
  UiSpace s;
  return Resolve(s) ? s.ScreenRect() : Rect{};
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  UiSpace s;
  return Resolve(s) && s.ScreenRect().Contains(screen);
}

void RectTransform::SetScreenPosition(Vec2 screen) {
  UiSpace s;
  if (!Resolve(s)) return;
  // The element's own scale turns it about its pivot, so the pivot lands where the parent's map
  // puts it; the offset is measured in the parent's units.
  Vec2 pivotPoint{s.rect.x + s.rect.width * pivot.x, s.rect.y + s.rect.height * pivot.y};
  Vec2 pivotScreen = s.ToScreen(pivotPoint);
  Vec3 scale = transform().localScale();
  if (const Transform* parent = transform().parent()) {
    UiSpace ps;
    if (RectTransform::ResolveObject(*parent->gameObject(), ps)) {
      const float fit = FitScale(*this, ps.rect);
      scale.x *= fit;
      scale.y *= fit;
    }
  }
  float parentAx = scale.x != 0 ? s.ax / scale.x : s.ax;
  float parentAy = scale.y != 0 ? s.ay / scale.y : s.ay;
  // A local scale of zero also makes the element's map zero, so the call ends here and leaves
  // anchoredPosition unchanged.
  if (parentAx == 0 || parentAy == 0) return;
  anchoredPosition += Vec2{(screen.x - pivotScreen.x) / parentAx, (screen.y - pivotScreen.y) / parentAy};
}

}  // namespace pel
