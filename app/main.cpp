// pelmora: the game, in a window or headless. See engine/app/App.h and the README.
#include <cstdio>

#include "engine/app/App.h"
#include "engine/app/AppOptions.h"

int main(int argc, char** argv) {
  pel::ParsedOptions parsed = pel::ParseAppOptions(argc, argv);
  if (!parsed.ok()) {
    std::fprintf(stderr, "pelmora: %s\n%s", parsed.error.c_str(), pel::AppUsage().c_str());
    return pel::App::kExitBadArguments;
  }
  pel::App app(std::move(parsed.options));
  return app.Run();
}
