#pragma once
// Builds the body mesh of a finished shape from its polygon collider: one vertex per outline
// point, triangles by ear clipping (either winding), and texture coordinates equal to the
// points' own x and y so a tiled body texture lines up across shapes.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"

namespace pel {
class PolygonCollider2D;
}

class FillPolygon : public pel::Component {
 public:
  pel::Handle<pel::PolygonCollider2D> pc2;  // the collider of this object, taken by Rellenar

  static void Reflect(pel::Fields<FillPolygon>& f);

  // Gives the object's mesh filter a new mesh made from the collider's outline. An outline
  // that encloses no area gives a mesh without triangles.
  void Rellenar();
};
