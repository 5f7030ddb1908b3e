// pelmora: the game, in a window or headless. See engine/app/App.h and the README.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/AppOptions.h"
#include "engine/app/WebHost.h"
#include "engine/core/ComponentRegistry.h"
#include "game/flow/LaunchRequest.h"
#include "services/PelmoraSetting.h"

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
  // Every component type a scene or template may name: those of every module linked.
  pel::RegisterProgramTypes(pel::ComponentRegistry::Get());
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
