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

  static void Reflect(Fields<Camera>& f);

  // The first enabled camera on an active object tagged "MainCamera", else the first enabled
  // camera; null when there is none. Valid until cameras are disabled or destroyed.
  static Camera* main();

  float aspect() const;         // screen width / height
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
};

}  // namespace pel
