#pragma once
// Holds a dressing copy (back layer, shadow) at a fixed world offset from its parent, while the
// copy still turns with the parent: every frame its world position is the parent's x and y plus
// the offset it had locally on its first frame, at z 0 (behind the body at z -3).
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class KeepPosition : public pel::Component {
 public:
  pel::Vec3 offset;  // the local position found at start

  static void Reflect(pel::Fields<KeepPosition>& f);

  void Start() override;
  void Update() override;

 private:
  void Apply();
};
