/*
 * Answers point queries by testing the registered colliders' own geometry instead of asking Box2D,
 * so results follow current transforms even before a sync. Without a world, queries find nothing
 * and gravity reads as the default.
 */
#include "engine/physics/Physics2D.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace pel {

Vec2 Physics2D::gravity() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) return w->gravity();
  return {0, -9.81f};
}

void Physics2D::SetGravity(Vec2 gravity) { PhysicsWorld::Get().SetGravity(gravity); }

Collider2D* Physics2D::OverlapPoint(Vec2 point, int layerMask) {
  std::vector<Collider2D*> all = OverlapPointAll(point, layerMask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 point, int layerMask) {
  std::vector<Collider2D*> hits;
  PhysicsWorld* w = PhysicsWorld::Find();
  if (!w) return hits;
  for (Collider2D* c : w->colliders()) {
    int layer = c->gameObject()->layer();
    // Bit n of the mask admits layer n: layer 3 needs bit value 8. A layer outside 0 to 31 has no
    // bit, so it passes under every mask, and the range test keeps the shift defined.
    if (layer >= 0 && layer < 32 && !(static_cast<unsigned>(layerMask) & (1u << layer))) continue;
    if (c->OverlapPoint(point)) hits.push_back(c);
  }
  std::stable_sort(hits.begin(), hits.end(), [](Collider2D* a, Collider2D* b) {
    return a->transform().position().z < b->transform().position().z;
  });
  return hits;
}

void Physics2D::SyncTransforms() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->SyncTransforms();
}

}  // namespace pel
