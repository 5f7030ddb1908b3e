/*
 * Registers HintShape with the component registry under its own class name.
 */
#include "game/hints/RegisterGameHintsTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "game/hints/HintShape.h"

void RegisterGameHintsTypes(pel::ComponentRegistry& registry) { registry.Register<HintShape>("HintShape"); }
