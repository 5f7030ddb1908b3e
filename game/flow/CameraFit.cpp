/*
 * Sizes the view of the orthographic camera on its own object, once on waking and again in each
 * late update.
 */
#include "game/flow/CameraFit.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"

void CameraFit::Reflect(pel::Fields<CameraFit>& f) {
  f.Add("viewWidth", &CameraFit::viewWidth).Add("viewHeight", &CameraFit::viewHeight);
}

void CameraFit::Awake() { Fit(); }

void CameraFit::LateUpdate() { Fit(); }

void CameraFit::Fit() {
  auto* camera = GetComponent<pel::Camera>();
  if (!camera) return;
  const float aspect = camera->aspect();
  if (aspect <= 0) return;
  // orthographicSize is half the visible height. For 9.2 x 16 at aspect 0.5 the width decides:
  // max(8, 4.6 / 0.5) = 9.2, a view 9.2 wide and 18.4 high.
  camera->orthographicSize = std::max(viewHeight * 0.5f, viewWidth * 0.5f / aspect);
}
