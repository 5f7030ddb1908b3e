/*
 * Works out how many screen pixels one canvas unit covers, and how nested canvases relate.
 * ScaleFor reduces the width and height ratios between screen and reference to one factor,
 * scaleFactor feeds it the current screen and applies the user's scale, and size divides the
 * screen by the result. Scale and nesting are computed on each call, so a resize or a new parent
 * counts at once.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeStatic.h"
#include "engine/core/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiRenderSystem.h"

namespace pel {

namespace {
constexpr std::array<const char*, 3> kModeNames = {"MatchWidthOrHeight", "Expand", "Shrink"};
}

void FieldCodec<ScreenMatchMode>::Load(ScreenMatchMode& v, const Json& j, LoadContext& ctx) {
  int n = static_cast<int>(v);
  if (ReadNamedEnum(n, kModeNames, "screen match mode", "MatchWidthOrHeight, Expand, Shrink", j, ctx))
    v = static_cast<ScreenMatchMode>(n);
}

void Canvas::Reflect(Fields<Canvas>& f) {
  f.Add("referenceResolution", &Canvas::referenceResolution)
      .Add("screenMatchMode", &Canvas::screenMatchMode)
      .Add("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Add("sortingOrder", &Canvas::sortingOrder)
      .Add("ignoreScreenInsets", &Canvas::ignoreScreenInsets)
      .Add("followUserScale", &Canvas::followUserScale);
}

namespace {
RuntimeStatic<float> g_userScale{1.0f};
}

// A value outside 1 to 4, or NaN, resets the scale to 1 instead of being clamped: 5 gives 1, not
// 4.
void Canvas::SetUserScale(float scale) { g_userScale = scale >= 1 && scale <= 4 ? scale : 1.0f; }

float Canvas::userScale() {
  const float* user = g_userScale.TryGet();
  return user ? *user : 1.0f;
}

float Canvas::ScaleFor(Vec2 reference, float match, int screenWidth, int screenHeight) {
  // Keeps zero and negative sizes away from the divisions and logarithms below.
  if (reference.x <= 0 || reference.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
  // Blend in log space, so halving one side and doubling the other cancel out.
  float logW = std::log2(screenWidth / reference.x);
  float logH = std::log2(screenHeight / reference.y);
  // For a reference of 800 x 600 on a 1600 x 300 screen the logs are 1 and -1; match 0.5 gives
  // scale 1, where a plain average of 2 and 0.5 would give 1.25.
  float s = std::exp2(Lerp(logW, logH, Clamp01(match)));
  return s > 1e-6f ? s : 1e-6f;
}

float Canvas::ScaleFor(Vec2 reference, ScreenMatchMode mode, float match, int screenWidth, int screenHeight) {
  // Unusable sizes also take this path, where the other overload returns 1.
  if (mode == ScreenMatchMode::MatchWidthOrHeight || reference.x <= 0 || reference.y <= 0 || screenWidth <= 0 ||
      screenHeight <= 0)
    return ScaleFor(reference, match, screenWidth, screenHeight);
  const float w = screenWidth / reference.x, h = screenHeight / reference.y;
  // Expand takes the smaller ratio so the whole reference fits: 800 x 600 on 1600 x 900 has ratios
  // 2 and 1.5, so Expand gives 1.5 and Shrink 2.
  const float s = mode == ScreenMatchMode::Expand ? std::min(w, h) : std::max(w, h);
  return s > 1e-6f ? s : 1e-6f;
}

float Canvas::scaleFactor() const {
  // Expand and Shrink fit the reference into the rows the canvas lays out in: a banner's rows
  // are not the canvas's.
  int rows = Screen::height();
  if (screenMatchMode != ScreenMatchMode::MatchWidthOrHeight && !ignoreScreenInsets)
    rows = std::max(1, rows - Screen::insetTop() - Screen::insetBottom());
  const float s = ScaleFor(referenceResolution, screenMatchMode, matchWidthOrHeight, Screen::width(), rows);
  const float* user = followUserScale ? g_userScale.TryGet() : nullptr;
  return user ? s * *user : s;
}

Vec2 Canvas::size() const {
  float s = scaleFactor();
  // Uses the full screen height, insets included. A larger user scale leaves fewer units: 1600 x
  // 900 at factor 2 is 800 x 450.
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
  // Both results are dropped; the calls are made so that input and drawing are there once a live
  // canvas exists.
  EventSystem::current();
  Runtime::Current().Service<UiRenderSystem>();
}

}  // namespace pel
