#include "kits/webview/RegisterKitsWebviewTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/RegisterUiTypes.h"
#include "kits/webview/WebView.h"

void RegisterKitsWebviewTypes(pel::ComponentRegistry& registry) {
  // The types of the modules below first.
  pel::RegisterUiTypes(registry);
  registry.Register<kits::WebView>("WebView");
}
