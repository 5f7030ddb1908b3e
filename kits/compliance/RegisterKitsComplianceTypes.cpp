/*
 * Adds the ComplianceClient component to the given registry under the string "ComplianceClient".
 */
#include "kits/compliance/RegisterKitsComplianceTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "kits/compliance/ComplianceClient.h"

void RegisterKitsComplianceTypes(pel::ComponentRegistry& registry) {
  registry.Register<kits::ComplianceClient>("ComplianceClient");
}
