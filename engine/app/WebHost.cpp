#include "engine/app/WebHost.h"

#ifdef __EMSCRIPTEN__
#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <memory>

#include "engine/app/TraceWriter.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/platform/WebStorage.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace pel {
namespace {

constexpr const char* kDataFolder = "/data";
constexpr const char* kResourceFolder = "/resources";
constexpr double kHeadlessSliceMs = 50;

struct WebRun {
  AppOptions options;
  AppProgram program;
  std::unique_ptr<App> app;
  bool started = false;
  int traceListener = 0;
};

WebRun* current = nullptr;

void Ended(WebRun& run, int rc) {
  emscripten_cancel_main_loop();
  if (run.traceListener) Trace::RemoveListener(run.traceListener);
  run.traceListener = 0;
  run.app.reset();
  Debug::Log("[App] the run ended with exit code " + std::to_string(rc));
  EM_ASM(
      {
        Module.pelExit = $0;
        if (Module.pelOnExit) Module.pelOnExit($0);
      },
      rc);
}

void Frame(void* arg) {
  WebRun& run = *static_cast<WebRun*>(arg);
  if (!run.started) {
    if (!WebStorage::Ready()) return;  // the saved files are still loading
    run.started = true;
    run.traceListener = Trace::AddListener([](const TraceRecord& r) {
      const std::string line = TraceWriter::FormatLine(Time::frameCount(), r);
      EM_ASM(
          {
            var t = Module.pelTrace || (Module.pelTrace = []);
            t.push(UTF8ToString($0));
            if (t.length > 20000) t.splice(0, t.length - 20000);
          },
          line.c_str());
    });
    run.app = std::make_unique<App>(run.options, run.program);
    if (int rc = run.app->Begin(); rc != App::kRunning) {
      Ended(run, rc);
      return;
    }
  }
  // A headless run (a probe of the editor's Prove, in a worker) has no screen to keep pace
  // with: it runs frames until a slice of the browser's frame is used, then lets it breathe.
  const double until = emscripten_get_now() + (run.options.headless ? kHeadlessSliceMs : 0);
  do {
    if (!run.app->Step(false)) {
      Ended(run, run.app->End());
      return;
    }
  } while (emscripten_get_now() < until);
}

}  // namespace

int RunInBrowser(AppOptions options, AppProgram program) {
  setenv("PELMORA_RESOURCES", kResourceFolder, 0);
  if (options.dataDir.empty()) options.dataDir = kDataFolder;
  WebStorage::Mount(options.dataDir);
  // The sound starts with the first tap or key (browsers keep audio suspended until then);
  // SDL's audio resumes the context on that gesture.
  static WebRun run;
  run.options = std::move(options);
  run.program = std::move(program);
  current = &run;
  // 0: the browser's own frame rate (requestAnimationFrame); false: return to the page now.
  emscripten_set_main_loop_arg(Frame, &run, 0, false);
  return 0;
}

}  // namespace pel

// World x, y to the canvas's CSS pixels, in *cx and *cy; 0 when there is no main camera.
extern "C" EMSCRIPTEN_KEEPALIVE int pel_world_to_client(float x, float y, float* cx, float* cy) {
  pel::Camera* camera = pel::Camera::main();
  if (!camera || !pel::current || !pel::current->app) return 0;
  const pel::Vec2 screen = camera->WorldToScreenPoint(pel::Vec2{x, y});
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  if (pel::Screen::width() <= 0 || pel::Screen::height() <= 0) return 0;
  *cx = static_cast<float>(screen.x * cssW / pel::Screen::width());
  *cy = static_cast<float>(screen.y * cssH / pel::Screen::height());
  return 1;
}

// Frames the game has run (for the page's frame-rate figure).
extern "C" EMSCRIPTEN_KEEPALIVE int pel_frame_count() { return static_cast<int>(pel::Time::frameCount()); }

// The centre of the UI object at path (an active one under a canvas) in the canvas's CSS
// pixels, in *cx and *cy; 0 when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE int pel_ui_center(const char* path, float* cx, float* cy) {
  pel::Runtime* rt = pel::Runtime::CurrentOrNull();
  pel::GameObject* o = rt ? rt->FindByPath(path) : nullptr;
  pel::UiSpace space;
  if (!o || !o->activeInHierarchy() || !pel::RectTransform::ResolveObject(*o, space)) return 0;
  const pel::Rect r = space.ScreenRect();
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  if (pel::Screen::width() <= 0 || pel::Screen::height() <= 0) return 0;
  *cx = static_cast<float>((r.x + r.width / 2) * cssW / pel::Screen::width());
  *cy = static_cast<float>((r.y + r.height / 2) * cssH / pel::Screen::height());
  return 1;
}

#else

namespace pel {
int RunInBrowser(AppOptions options, AppProgram program) { return App(std::move(options), std::move(program)).Run(); }
}  // namespace pel

#endif
