#pragma once
// Shared settings for an element and everything below it: an alpha that multiplies the colour
// alpha of every graphic in the subtree, and switches that make the subtree ignore the pointer
// (blocksRaycasts) or keep its buttons from being pressed (interactable).
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace pel {

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;

  static void Reflect(Fields<CanvasGroup>& f);
};

}  // namespace pel
