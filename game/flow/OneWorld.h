#pragma once
// A world's background: a vertical two-colour gradient. When it starts (once) it sets the
// colour properties "_ColorHigh" (bgTopColor) and "_ColorLow" (bgBottomColor) of its shared
// gradient material, which every renderer using that material then draws.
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

 private:
  bool applied_ = false;
};
