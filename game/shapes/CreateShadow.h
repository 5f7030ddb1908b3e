#pragma once
// Gives a level's sprite object a flat shadow on its first frame: a black, faint copy of the
// object (alpha 0.1), one sorting order behind it, placed at the object's world position plus
// offset, unscaled and unrotated relative to it. Nothing holds it in place afterwards: it moves
// and turns with its parent.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class CreateShadow : public pel::Component {
 public:
  pel::Vec3 offset;  // authored: world offset of the shadow from the object

  static void Reflect(pel::Fields<CreateShadow>& f);

  void Start() override;
};
