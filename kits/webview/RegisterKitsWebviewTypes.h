#pragma once
namespace pel {
class ComponentRegistry;
}

// The web view stand-in's component type (WebView).
void RegisterKitsWebviewTypes(pel::ComponentRegistry& registry);
