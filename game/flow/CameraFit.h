#pragma once
// Keeps a level whole and centred whatever the window's shape: the camera on the same object
// sees at least viewWidth x viewHeight world units around its centre, growing its view on the
// side the screen is longer. With the camera's fitScreenInsets on, that is the rows a banner
// leaves open. Checked every frame, so a resized window or a banner that comes or goes is
// followed at once.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class CameraFit : public pel::Component {
 public:
  float viewWidth = 9.2f;
  float viewHeight = 16;

  static void Reflect(pel::Fields<CameraFit>& f);

  void Awake() override;
  void LateUpdate() override;

 private:
  void Fit();
};
