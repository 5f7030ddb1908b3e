/*
 * Adds the web view component to the given registry under the name "WebView".
 */
#include "kits/webview/RegisterKitsWebviewTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "kits/webview/WebView.h"

void RegisterKitsWebviewTypes(pel::ComponentRegistry& registry) { registry.Register<kits::WebView>("WebView"); }
