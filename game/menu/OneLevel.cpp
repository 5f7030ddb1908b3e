/*
 * Instantiates the world template once when the component starts; if the template did not load, it
 * logs a warning with the path and adds nothing.
 */
#include "game/menu/OneLevel.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "game/flow/Globals.h"

void OneLevel::Reflect(pel::Fields<OneLevel>& f) {
  f.Add("worldPrefab", &OneLevel::worldPrefab).Add("globals", &OneLevel::globals);
}

void OneLevel::Start() {
  if (!worldPrefab) {
    pel::Debug::LogWarning("[Menu] OneLevel on " + name() + ": world template \"" + worldPrefab.path +
                           "\" did not load");
    return;
  }
  pel::Runtime::Current().Instantiate(*worldPrefab.asset);
}
