#include "game/menu/UIText.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Url.h"
#include "engine/ui/EventSystem.h"

namespace Pelmora {

void UIText::Reflect(pel::Fields<UIText>& f) { f.Add("_url", &UIText::_url); }

void UIText::OnUIPointerUp(const pel::PointerEventData& data) {
  // A tap is a release over the label it was pressed on; a drag off it opens nothing.
  for (pel::GameObject* hit = pel::EventSystem::RaycastUI(data.position); hit;) {
    if (hit == gameObject()) {
      pel::OpenUrl(_url);
      return;
    }
    pel::Transform* parent = hit->transform().parent();
    hit = parent ? parent->gameObject() : nullptr;
  }
}

}  // namespace Pelmora
