/*
 * Exposes the canvas group's alpha and its two pointer switches as named fields for reflection.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/ComponentRegistry.h"

namespace pel {

void CanvasGroup::Reflect(Fields<CanvasGroup>& f) {
  f.Add("alpha", &CanvasGroup::alpha)
      .Add("interactable", &CanvasGroup::interactable)
      .Add("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

}  // namespace pel
