#pragma once
// Draws the canvases over the world: an overlay pass of the render system, so the UI is drawn
// only when a picture is made. Each pass walks the shown canvases in drawing order and paints
// their active graphics (images, fills, texts) in hierarchy order. Started by the first canvas.
#include "engine/core/Runtime.h"
#include "engine/ui/UiDrawList.h"

namespace pel {

class Surface;

class UiRenderSystem : public RuntimeService {
 public:
  // The overlay order of the canvases among the render system's overlays.
  static constexpr int kOverlayOrder = 100;

  UiRenderSystem();
  ~UiRenderSystem() override;
  static UiRenderSystem& Get();

  // What the canvases would draw now, in order.
  static void BuildDrawList(UiDrawList& out);
  // Draws a list onto a surface.
  static void DrawList(const UiDrawList& list, Surface& surface);
  // The list of the last picture; its source pointers are valid only during that frame.
  const UiDrawList& lastDrawList() const { return last_; }

 private:
  int overlayId_ = 0;
  UiDrawList last_;
};

}  // namespace pel
