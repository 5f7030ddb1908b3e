#include "game/flow/CameraFit.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"

void CameraFit::Reflect(pel::Fields<CameraFit>& f) {
  f.Add("viewWidth", &CameraFit::viewWidth).Add("viewHeight", &CameraFit::viewHeight);
}

void CameraFit::Awake() {
  centre_ = transform().position();
  Fit();
}

void CameraFit::LateUpdate() { Fit(); }

void CameraFit::Fit() {
  auto* camera = GetComponent<pel::Camera>();
  if (!camera) return;
  const float aspect = camera->aspect();
  if (aspect <= 0) return;
  const float rows = static_cast<float>(pel::Screen::height());
  const float top = static_cast<float>(pel::Screen::insetTop());
  const float bottom = static_cast<float>(pel::Screen::insetBottom());
  const float open = std::max(1.0f, rows - top - bottom);
  camera->orthographicSize = std::max(viewHeight * 0.5f * rows / open, viewWidth * 0.5f / aspect);
  const float pixelsPerUnit = rows / (2 * camera->orthographicSize);
  const float shift = (bottom - top) * 0.5f / pixelsPerUnit;
  transform().SetPosition({centre_.x, centre_.y - shift, centre_.z});
}
