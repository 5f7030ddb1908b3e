/*
 * Adds the engine's UI types and then the kit's two component types to the caller's registry, each
 * kit type under its class name.
 */
#include "kits/compliance/RegisterKitsComplianceTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/RegisterUiTypes.h"
#include "kits/compliance/ComplianceClient.h"
#include "kits/compliance/ComplianceInfo.h"

void RegisterKitsComplianceTypes(pel::ComponentRegistry& registry) {
  pel::RegisterUiTypes(registry);
  registry.Register<kits::ComplianceClient>("ComplianceClient");
  registry.Register<kits::ComplianceInfo>("ComplianceInfo");
}
