#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiRenderSystem.h"

namespace pel {

void Canvas::Reflect(Fields<Canvas>& f) {
  f.Add("referenceResolution", &Canvas::referenceResolution)
      .Add("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Add("sortingOrder", &Canvas::sortingOrder)
      .Add("ignoreScreenInsets", &Canvas::ignoreScreenInsets);
}

float Canvas::ScaleFor(Vec2 reference, float match, int screenWidth, int screenHeight) {
  if (reference.x <= 0 || reference.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
  // Blend in log space, so halving one side and doubling the other cancel out.
  float logW = std::log2(screenWidth / reference.x);
  float logH = std::log2(screenHeight / reference.y);
  float s = std::exp2(Lerp(logW, logH, Clamp01(match)));
  return s > 1e-6f ? s : 1e-6f;
}

float Canvas::scaleFactor() const {
  return ScaleFor(referenceResolution, matchWidthOrHeight, Screen::width(), Screen::height());
}

Vec2 Canvas::size() const {
  float s = scaleFactor();
  return {Screen::width() / s, Screen::height() / s};
}

bool Canvas::isRootCanvas() const {
  const Transform* parent = gameObject() ? gameObject()->transform().parent() : nullptr;
  return !parent || !parent->gameObject()->GetComponentInParent<Canvas>();
}

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (const Transform* t = gameObject() ? gameObject()->transform().parent() : nullptr; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
  return root;
}

bool Canvas::isShown() const {
  if (!isActiveAndEnabled()) return false;
  for (const Transform* t = gameObject()->transform().parent(); t; t = t->parent())
    for (auto* c : t->gameObject()->GetComponents<Canvas>())
      if (!c->enabled()) return false;
  return true;
}

void Canvas::Awake() {
  if (!gameObject() || !gameObject()->isLive()) return;
  EventSystem::current();
  Runtime::Current().Service<UiRenderSystem>();
}

}  // namespace pel
