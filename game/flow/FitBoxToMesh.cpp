/*
 * Extends an authored box collider to the full width of the object's mesh by filling the gap on
 * either side with a box of its own. The check runs in each late update, so the sides follow a
 * mesh that changes, while the authored box is only read.
 */
#include "game/flow/FitBoxToMesh.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/MeshFilter.h"

void FitBoxToMesh::Reflect(pel::Fields<FitBoxToMesh>&) {}

void FitBoxToMesh::LateUpdate() {
  auto* filter = GetComponent<pel::MeshFilter>();
  if (!filter || !filter->sharedMesh()) return;
  const auto bounds = filter->sharedMesh()->bounds();
  if (!bounds) return;
  // The authored box is the first one; the side boxes come after it.
  pel::BoxCollider2D* authored = GetComponent<pel::BoxCollider2D>();
  // If the authored box were gone, the lookup could return a side box, which must not be taken as
  // the reference for fitting itself.
  if (!authored || authored == left_.get() || authored == right_.get()) return;
  const float x0 = authored->offset().x - authored->size().x * 0.5f;
  const float x1 = authored->offset().x + authored->size().x * 0.5f;
  // With a mesh from -3 to 3 and a box from -1 to 1, the left side box gets width 2 at offset -2
  // and the right one width 2 at offset 2.
  Fit(left_, *authored, bounds->xMin(), x0);
  Fit(right_, *authored, x1, bounds->xMax());
}

void FitBoxToMesh::Fit(pel::Handle<pel::BoxCollider2D>& side, const pel::BoxCollider2D& authored, float from,
                       float to) {
  // A copy of this object would still point at the original's boxes.
  if (side && side->gameObject() != gameObject()) side = nullptr;
  // A side without a gap is shrunk to nothing but kept, ready for when the mesh grows again.
  if (to - from < 1e-3f) {
    if (side) side->SetSize({0, 0});
    return;
  }
  if (!side) {
    side = gameObject()->AddComponent<pel::BoxCollider2D>();
    side->SetFriction(authored.friction());
  }
  side->SetSize({to - from, authored.size().y});
  side->SetOffset({(from + to) * 0.5f, authored.offset().y});
}
