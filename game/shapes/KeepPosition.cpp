#include "game/shapes/KeepPosition.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

void KeepPosition::Reflect(pel::Fields<KeepPosition>& f) { f.Add("offset", &KeepPosition::offset); }

void KeepPosition::Start() {
  offset = transform().localPosition();
  Apply();
}

void KeepPosition::Update() { Apply(); }

void KeepPosition::Apply() {
  pel::Vec3 base;
  if (pel::Transform* parent = transform().parent()) base = parent->position();
  // World axes on purpose: however the body turns, its copies sit the same way off it.
  transform().SetPosition({base.x + offset.x, base.y + offset.y, 0.f});
}
