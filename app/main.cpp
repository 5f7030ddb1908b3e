// pelmora: the game, in a window or headless. See engine/app/App.h and the README.
#include <cstdio>
#include <string>
#include <vector>

#include "compliance/RegisterComplianceTypes.h"
#include "debug/RegisterDebugTypes.h"
#include "engine/app/App.h"
#include "engine/app/AppOptions.h"
#include "engine/app/WebHost.h"
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/RegisterUiTypes.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/RegisterGameTypes.h"
#include "game/hints/RegisterGameHintsTypes.h"
#include "game/menu/RegisterGameMenuTypes.h"
#include "kits/compliance/RegisterKitsComplianceTypes.h"
#include "kits/webview/RegisterKitsWebviewTypes.h"
#include "sdk/core/sample/RegisterSdkSampleTypes.h"
#include "services/PelmoraSetting.h"

// Every component type a scene or template may name, module by module, engine first.
static void RegisterTypes(pel::ComponentRegistry& registry) {
  pel::RegisterPhysicsTypes(registry);
  pel::RegisterRenderTypes(registry);
  pel::RegisterAudioTypes(registry);
  pel::RegisterUiTypes(registry);
  RegisterSdkSampleTypes(registry);
  RegisterKitsComplianceTypes(registry);
  RegisterKitsWebviewTypes(registry);
  RegisterComplianceTypes(registry);
  RegisterGameHintsTypes(registry);
  RegisterGameTypes(registry);
  RegisterGameMenuTypes(registry);
  RegisterDebugTypes(registry);
}

int main(int argc, char** argv) {
  // The app's flags first; what it does not know are the game's own (LaunchRequest).
  std::vector<std::string> gameArgs;
  pel::ParsedOptions parsed = pel::ParseAppOptions(argc, argv, &gameArgs);
  LaunchRequest launch;
  std::string error = parsed.error;
  if (error.empty()) LaunchRequest::TakeFlags(gameArgs, launch, error);
  if (error.empty() && !gameArgs.empty()) error = "unknown argument '" + gameArgs.front() + "'";
  if (!error.empty()) {
    std::fprintf(stderr, "pelmora: %s\n%s", error.c_str(), pel::AppUsage(LaunchRequest::Usage()).c_str());
    return pel::App::kExitBadArguments;
  }
  RegisterTypes(pel::ComponentRegistry::Get());
  pel::AppProgram program;
  program.flagsUsage = LaunchRequest::Usage();
  program.beforeStartScene = [launch](pel::Runtime&) {
    LaunchRequest::Set(launch);
    if (launch.debug) Pelmora::PelmoraSetting::instance().SetReleaseBuild(false);
  };
#ifdef __EMSCRIPTEN__
  // The page runs the frames; main returns to it at once.
  return pel::RunInBrowser(std::move(parsed.options), std::move(program));
#else
  pel::App app(std::move(parsed.options), std::move(program));
  return app.Run();
#endif
}
