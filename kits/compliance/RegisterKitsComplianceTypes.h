#pragma once
namespace pel {
class ComponentRegistry;
}

// The compliance kit's component types (ComplianceClient).
void RegisterKitsComplianceTypes(pel::ComponentRegistry& registry);
