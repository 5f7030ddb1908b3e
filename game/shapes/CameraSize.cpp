/*
 * Sets the orthographic size once: an aspect of 0.45 gives 6, exactly 0.5 gives 5.5.
 */
#include "game/shapes/CameraSize.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/render/Camera.h"

void CameraSize::Start() {
  pel::Camera* camera = pel::Camera::main();
  if (!camera) {
    pel::Debug::LogWarning("[Camera] CameraSize: no main camera");
    return;
  }
  camera->orthographicSize = camera->aspect() < 0.5f ? 6.0f : 5.5f;
}
