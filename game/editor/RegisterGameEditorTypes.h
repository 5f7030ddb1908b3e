#pragma once
namespace pel {
class ComponentRegistry;
}
// The level editor's component types.
void RegisterGameEditorTypes(pel::ComponentRegistry& registry);
