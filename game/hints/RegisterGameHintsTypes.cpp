/*
 * Registers the hint shape component by name with the component registry, once the audio and
 * compliance modules have registered their own types.
 */
#include "game/hints/RegisterGameHintsTypes.h"

#include "compliance/RegisterComplianceTypes.h"
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/core/ComponentRegistry.h"
#include "game/hints/HintShape.h"

void RegisterGameHintsTypes(pel::ComponentRegistry& registry) {
  // The types of the modules below first.
  pel::RegisterAudioTypes(registry);
  RegisterComplianceTypes(registry);
  registry.Register<HintShape>("HintShape");
}
