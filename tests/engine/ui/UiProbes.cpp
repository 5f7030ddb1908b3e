#include "UiProbes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"

namespace pel::test {

PEL_REGISTER_COMPONENT(ClickReceiver);
PEL_REGISTER_COMPONENT(GamePointerProbe);
PEL_REGISTER_COMPONENT(UiPointerProbe);
PEL_REGISTER_COMPONENT(TapProbe);

void GamePointerProbe::Update() {
  const PointerState& p = Input::pointer();
  if (p.downThisFrame) ++downs;
  if (p.downThisFrame && EventSystem::current() && EventSystem::current()->currentSelectedGameObject()) ++downsWithButtonSelected;
  if (p.upThisFrame) ++ups;
  if (p.held) ++heldFrames;
}

}  // namespace pel::test
