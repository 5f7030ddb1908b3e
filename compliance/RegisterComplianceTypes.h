#pragma once
namespace pel {
class ComponentRegistry;
}

// The compliance agent and its four panels.
void RegisterComplianceTypes(pel::ComponentRegistry& registry);
