/*
 * Registers the compliance components, together with those of the two kits they build on, in the
 * registry the caller passes in.
 */
#include "compliance/RegisterComplianceTypes.h"

#include "compliance/AntiAddictionAgent.h"
#include "compliance/AntiAddictionTipPanel.h"
#include "compliance/AntiMessageTipPanel.h"
#include "compliance/AntiNetworkPanel.h"
#include "compliance/AntiRegisterPanel.h"
#include "engine/core/ComponentRegistry.h"
#include "kits/compliance/RegisterKitsComplianceTypes.h"
#include "kits/webview/RegisterKitsWebviewTypes.h"

void RegisterComplianceTypes(pel::ComponentRegistry& registry) {
  // The types of the modules below first.
  RegisterKitsComplianceTypes(registry);
  RegisterKitsWebviewTypes(registry);
  // The string is the name the type is looked up by and does not follow the class name: after
  // renaming a class, keep the string unless the files that use it change too.
  registry.Register<AntiAddictionAgent>("AntiAddictionAgent");
  registry.Register<AntiNetworkPanel>("AntiNetworkPanel");
  registry.Register<AntiRegisterPanel>("AntiRegisterPanel");
  registry.Register<AntiAddictionTipPanel>("AntiAddictionTipPanel");
  registry.Register<AntiMessageTipPanel>("AntiMessageTipPanel");
}
