#pragma once
// Keeps a level whole and centred whatever the window's shape: the camera on the same object
// sees at least viewWidth x viewHeight world units around the object's authored position,
// growing its view on the side the screen is longer. The rows a platform banner covers
// (Screen::insetTop, insetBottom) do not count as seen: the view is fitted into the rows left
// open and the authored centre is moved to their middle, as the canvases lay their UI out
// clear of the banner. Checked every frame, so a resized window or a banner that comes or goes
// is followed at once.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class CameraFit : public pel::Component {
 public:
  float viewWidth = 9.2f;
  float viewHeight = 16;

  static void Reflect(pel::Fields<CameraFit>& f);

  void Awake() override;
  void LateUpdate() override;

 private:
  void Fit();
  pel::Vec3 centre_;
};
