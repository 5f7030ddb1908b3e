/*
 * Registers the test components under fixed names and counts, once per Update, what the pointer
 * state shows. The down and up checks are independent, so a frame carrying both adds to each
 * count.
 */
#include "UiProbes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"
#include "engine/ui/EventSystem.h"

namespace pel::test {

void RegisterTestTypes(ComponentRegistry& registry) {
  registry.Register<ClickReceiver>("ClickReceiver");
  registry.Register<GamePointerProbe>("GamePointerProbe");
  registry.Register<UiPointerProbe>("UiPointerProbe");
  registry.Register<TapProbe>("TapProbe");
}

void GamePointerProbe::Update() {
  const PointerState& p = Input::pointer();
  if (p.downThisFrame) ++downs;
  // current() may be null, so it is tested before its selection is read.
  if (p.downThisFrame && EventSystem::current() && EventSystem::current()->currentSelectedGameObject())
    ++downsWithButtonSelected;
  if (p.upThisFrame) ++ups;
  if (p.held) ++heldFrames;
}

}  // namespace pel::test
