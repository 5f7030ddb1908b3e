#pragma once
// The component types of this module, by the names scene and template files use. The program
// and the test fixtures call this before the first scene loads (README, "Modules").
namespace pel {
class ComponentRegistry;
}

void RegisterDebugTypes(pel::ComponentRegistry& registry);
