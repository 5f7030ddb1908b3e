#pragma once
// A world's background: a vertical two-colour gradient. When it starts it writes its two
// colours into the gradient carried by the mesh of its object (top vertices bgTopColor, bottom
// ones bgBottomColor), drawn with the shared gradient material.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace pel {
class Material;
}

class OneWorld : public pel::Component {
 public:
  pel::Color bgTopColor{1, 1, 1, 1};
  pel::Color bgBottomColor{1, 1, 1, 1};
  std::shared_ptr<pel::Material> bgGradientMat;

  static void Reflect(pel::Fields<OneWorld>& f);

  void Awake() override;
  void Start() override;
};
