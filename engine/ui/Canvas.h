#pragma once
// A screen-space overlay canvas: the root of a UI tree, drawn over the world after it. Its
// rectangle is the whole screen, measured in canvas units: the reference resolution is scaled
// to the screen with a blend between matching the width (0) and matching the height (1), so a
// layout authored for 720x1280 keeps its proportions on other screens. In the Expand mode the
// scale is the largest at which the whole reference rectangle fits on the screen (the canvas
// grows on the screen's longer side, as a camera fitted to a view does), so nothing authored
// inside the reference is ever cut off; Shrink is the smallest scale that fills the screen.
// Both measure the screen less its insets (below), where the canvas lays its tree out. Disabling the canvas
// hides its tree and takes it out of pointer hit tests. Root canvases draw in sortingOrder,
// then in creation order; a canvas under another canvas is laid out like any element and only
// adds its enabled switch.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace pel {

enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class Canvas : public Component {
 public:
  Vec2 referenceResolution{720, 1280};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.5f;  // the MatchWidthOrHeight mode's blend
  int sortingOrder = 0;
  // A root canvas lays its tree out over the screen less its insets (Screen::insetTop and
  // insetBottom), so nothing of it sits under a platform banner; one that ignores them (the
  // banner's own) covers the whole screen.
  bool ignoreScreenInsets = false;
  // A root canvas of the game's own screens follows the player's UI size choice (userScale):
  // its scale is the mode's times that. Panels stay whole through RectTransform::fitContent.
  bool followUserScale = false;

  // The player's UI size, 1 (as authored) or more; 1 at every Runtime start.
  static void SetUserScale(float scale);
  static float userScale();

  static void Reflect(Fields<Canvas>& f);

  // Screen pixels per canvas unit for the current screen size.
  float scaleFactor() const;
  static float ScaleFor(Vec2 reference, float match, int screenWidth, int screenHeight);
  static float ScaleFor(Vec2 reference, ScreenMatchMode mode, float match, int screenWidth, int screenHeight);
  // The screen's size in canvas units.
  Vec2 size() const;
  // No canvas above this one.
  bool isRootCanvas() const;
  // This canvas, or the root canvas above it.
  Canvas* rootCanvas();
  // Enabled on an active object, with every canvas above it enabled too.
  bool isShown() const;

  // A canvas starts the UI services of its runtime (event routing and drawing).
  void Awake() override;
};

}  // namespace pel

namespace pel {
// The mode in files: its name ("Expand") or its number (0 MatchWidthOrHeight, 1 Expand, 2 Shrink).
template <>
struct FieldCodec<ScreenMatchMode> {
  static constexpr bool kHasRefs = false;
  static void Load(ScreenMatchMode& v, const Json& j, LoadContext& ctx);
  static void Remap(ScreenMatchMode&, const RemapTable&) {}
};
}  // namespace pel
