/*
 * Makes component types known to a registry under string names, first running the physics and
 * render registrations so that one call covers those modules too.
 */
#include "engine/ui/RegisterUiTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace pel {

void RegisterUiTypes(ComponentRegistry& registry) {
  // The types of the modules below first.
  RegisterPhysicsTypes(registry);
  RegisterRenderTypes(registry);
  // The string, not the C++ class name, is the key passed to the registry; a further UI component
  // needs its own line here.
  registry.Register<Animation>("Animation");
  registry.Register<Button>("Button");
  registry.Register<Canvas>("Canvas");
  registry.Register<CanvasGroup>("CanvasGroup");
  registry.Register<Image>("Image");
  registry.Register<LocalizedText>("LocalizedText");
  registry.Register<RectTransform>("RectTransform");
  registry.Register<Text>("Text");
}

}  // namespace pel
