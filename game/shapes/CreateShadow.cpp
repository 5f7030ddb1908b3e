/*
 * Clones the object as its own child in Start, then strips and restyles the clone into a shadow.
 * The clone starts with all the components of the original, so those that must not act twice are
 * destroyed.
 */
#include "game/shapes/CreateShadow.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/render/SpriteRenderer.h"

void CreateShadow::Reflect(pel::Fields<CreateShadow>& f) { f.Add("offset", &CreateShadow::offset); }

void CreateShadow::Start() {
  pel::GameObject* self = gameObject();
  pel::GameObject* copy = pel::Instantiate(*self, &transform());
  if (!copy) return;
  // The copy must not cast a shadow of its own.
  if (auto* again = copy->GetComponent<CreateShadow>()) pel::Destroy(again);
  // The parent's scale already applies to a child; keeping the copied one would double it, so an
  // object scaled by 2 would get a shadow scaled by 4.
  copy->transform().SetLocalScale({1, 1, 1});
  copy->transform().SetLocalRotation(0);
  copy->transform().SetPosition(transform().position() + offset);
  if (auto* collider = copy->GetComponent<pel::PolygonCollider2D>()) pel::Destroy(collider);
  auto* own = self->GetComponent<pel::SpriteRenderer>();
  if (auto* sprite = copy->GetComponent<pel::SpriteRenderer>()) {
    sprite->color = pel::Color(0, 0, 0, 0.1f);
    // An object at order 3 gets its shadow at 2.
    sprite->sortingOrder = (own ? own->sortingOrder : sprite->sortingOrder) - 1;
  }
}
