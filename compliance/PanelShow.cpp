/*
 * Small helpers that switch a panel's canvas and a dark mask on and off, doing nothing when the
 * canvas or mask is absent.
 */
#include "compliance/PanelShow.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace compliance_panels {

void SetCanvas(pel::Component* panel, bool shown) {
  if (auto* canvas = panel->GetComponent<pel::Canvas>()) canvas->SetEnabled(shown);
}

bool CanvasShown(const pel::Component* panel) {
  auto* canvas = panel->GetComponent<pel::Canvas>();
  return canvas && canvas->enabled();
}

// Hiding leaves the image's colour alone, so alpha matters only when shown is true.
void SetMask(const pel::Handle<pel::GameObject>& mask, bool shown, float alpha) {
  pel::GameObject* m = mask.get();
  if (!m) return;
  m->SetActive(shown);
  if (shown)
    if (auto* image = m->GetComponent<pel::Image>()) image->color = pel::Color{0, 0, 0, alpha};
}

}  // namespace compliance_panels
