#pragma once
// Makes a piece of ground solid as far as it is drawn: where a ViewStretch draws the mesh on its
// object past the sides of the BoxCollider2D there (out to the window's sides), a box of its own
// on each side fills the part beyond, so a shape drawn over it beside the level rests on it
// instead of falling through. The authored box is never touched: what rests on it inside the
// level keeps its contacts. The extra boxes take the authored box's height, vertical offset and
// friction, and change only when the drawn mesh's span does.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"

namespace pel {
class BoxCollider2D;
}

class FitBoxToMesh : public pel::Component {
 public:
  static void Reflect(pel::Fields<FitBoxToMesh>& f);

  void LateUpdate() override;

 private:
  // Sets the side's box to span [from, to] in x, making it on first need; none for an empty span.
  void Fit(pel::Handle<pel::BoxCollider2D>& side, const pel::BoxCollider2D& authored, float from, float to);

  pel::Handle<pel::BoxCollider2D> left_, right_;
};
