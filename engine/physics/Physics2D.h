#pragma once
// Queries of the current runtime's 2D physics world, for game code. Only enabled colliders on
// active objects count; triggers count too. Results are valid until the end of the frame.
#include <vector>

#include "engine/core/Math.h"

namespace pel {

class Collider2D;

class Physics2D {
 public:
  static constexpr int kAllLayers = -1;

  // Default (0, -9.81).
  static Vec2 gravity();
  static void SetGravity(Vec2 gravity);

  // The collider at a world point nearest to the camera (smallest z), or null.
  static Collider2D* OverlapPoint(Vec2 point, int layerMask = kAllLayers);
  // Every collider at a world point, nearest to the camera first: the camera sits at negative
  // z looking towards +z, so smaller z comes first; equal z in the order they were enabled.
  static std::vector<Collider2D*> OverlapPointAll(Vec2 point, int layerMask = kAllLayers);

  // Applies moved objects and changed colliders to the physics world now, without a step.
  static void SyncTransforms();
};

}  // namespace pel
