#pragma once
// The orthographic camera. It sits at its object's position (at a negative z, looking towards
// +z), sees orthographicSize world units above and below its centre, and as wide as the
// screen's aspect ratio (engine/core/Screen.h) makes it. Screen points are pixels with the
// origin at the top-left corner and y down; world points have y up.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/render/Affine2.h"
#include "engine/render/Rect.h"

namespace pel {

class Camera : public Component {
 public:
  float orthographicSize = 5;  // half the view height, world units
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  // The view is fitted to the screen less its insets (Screen::insetTop, insetBottom: a banner's
  // rows), as canvases lay their UI out clear of them: orthographicSize is half the height of the
  // rows left open, the camera's position shows at their middle and aspect() is theirs. The
  // rows under the insets still show the world beyond, and ViewRect() takes them in.
  bool fitScreenInsets = false;

  static void Reflect(Fields<Camera>& f);

  // The first enabled camera on an active object tagged "MainCamera", else the first enabled
  // camera; null when there is none. Valid until cameras are disabled or destroyed.
  static Camera* main();

  float aspect() const;         // screen width / height (of the open rows when fitting insets)
  float pixelsPerUnit() const;  // screen pixels per world unit
  // The world rectangle the camera sees.
  RectF ViewRect() const;
  // screen.z is the distance in front of the camera: the world z is the camera's z plus it.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec2 ScreenToWorldPoint(Vec2 screen) const;
  // The z of the result is the world point's distance in front of the camera.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec2 WorldToScreenPoint(Vec2 world) const;
  // World x, y to screen pixels.
  Affine2 WorldToPixel() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  // Where the view lies on the screen: its size, the rows it is fitted to, the pixel the
  // camera's position shows at and the pixels per world unit.
  struct Frame {
    float width, height, rows, cx, cy, ppu;
  };
  Frame Fitted() const;
};

}  // namespace pel
