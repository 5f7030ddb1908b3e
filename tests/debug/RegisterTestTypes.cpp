// The component types the scenes and templates of this test program name.
#include "compliance/RegisterComplianceTypes.h"
#include "debug/RegisterDebugTypes.h"
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/RegisterUiTypes.h"
#include "game/flow/RegisterGameTypes.h"
#include "game/hints/RegisterGameHintsTypes.h"
#include "game/menu/RegisterGameMenuTypes.h"
#include "kits/compliance/RegisterKitsComplianceTypes.h"
#include "kits/webview/RegisterKitsWebviewTypes.h"
#include "sdk/core/sample/RegisterSdkSampleTypes.h"
#include "support/EngineTest.h"

namespace pel::test {

// Fills the registry with the engine's types (physics, render, audio, UI), then the game's, the
// SDK sample's, the kits' and last the compliance and debug types, each group through its own
// register function. AppRunTest.cpp defines a function with the same name and signature, so the
// two files cannot be linked into one program.
void RegisterTestTypes(ComponentRegistry& registry) {
  pel::RegisterPhysicsTypes(registry);
  pel::RegisterRenderTypes(registry);
  pel::RegisterAudioTypes(registry);
  pel::RegisterUiTypes(registry);
  RegisterGameHintsTypes(registry);
  RegisterGameTypes(registry);
  RegisterGameMenuTypes(registry);
  RegisterSdkSampleTypes(registry);
  RegisterKitsComplianceTypes(registry);
  RegisterKitsWebviewTypes(registry);
  RegisterComplianceTypes(registry);
  RegisterDebugTypes(registry);
}

}  // namespace pel::test
