/*
 * Adds the menu's component types to a registry, each under the string name given beside it, once
 * the game types it builds on are in, so a single call covers both sets.
 */
#include "game/menu/RegisterGameMenuTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "game/flow/RegisterGameTypes.h"
#include "game/menu/LevelManager.h"
#include "game/menu/MyLevelsPage.h"
#include "game/menu/OneLevel.h"
#include "game/menu/OneLevelButton.h"
#include "game/menu/UIText.h"

void RegisterGameMenuTypes(pel::ComponentRegistry& registry) {
  // The types of the modules below first.
  RegisterGameTypes(registry);
  registry.Register<LevelManager>("LevelManager");
  registry.Register<MyLevelsPage>("MyLevelsPage");
  registry.Register<OneLevel>("OneLevel");
  registry.Register<OneLevelButton>("OneLevelButton");
  registry.Register<Pelmora::UIText>("UIText");
}
