#include "engine/app/App.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>
#include <signal.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "engine/app/TraceWriter.h"
#include "engine/app/WindowEvents.h"
#include "engine/audio/Audio.h"
#include "engine/core/Debug.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Trace.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SdlWindowBackend.h"
#include "engine/ui/EventSystem.h"

namespace pel {
namespace fs = std::filesystem;

namespace {

// A frame in the window never covers more than this much game time; longer gaps (a stall, a
// minimised window) still advance the wall clock.
constexpr double kMaxFrameSeconds = 1.0 / 3.0;
// Window frames are paced to the display's refresh; this when the back end gives none.
constexpr double kWindowFrameSeconds = 1.0 / 60.0;

// Seconds of the steady clock: an unspecified epoch, for pacing and intervals only.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Unix seconds (UTC) of the system clock, with their fraction.
double UnixSecondsNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

std::string MakeTempDataDir() {
  std::string pattern = (fs::temp_directory_path() / "pelmora-headless-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// The run's log in the data folder: every entry of every level, each with the local time it
// was written, after a line that starts the run. Runs append; a file grown past its bound is
// moved aside once at start (one older file is kept).
// SIGTERM or SIGINT seen: the run ends through the same quit as a closed window. The first
// signal puts the default action back, so a second one ends a quit that hangs.
volatile sig_atomic_t g_stopSignal = 0;
void OnStopSignal(int sig) {
  g_stopSignal = sig;
  signal(sig, SIG_DFL);
}

// The stop signals' handlers for the length of a run.
class StopSignals {
 public:
  StopSignals() {
    g_stopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, &oldTerm_);
    sigaction(SIGINT, &sa, &oldInt_);
  }
  ~StopSignals() {
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction oldTerm_ {};
  struct sigaction oldInt_ {};
};

constexpr const char* kLogFileName = "pelmora.log";
constexpr std::uintmax_t kLogFileMaxBytes = 1 << 20;

std::string LocalTime(const char* format, bool millis) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::size_t n = std::strftime(text, sizeof text, format, &local);
  if (millis) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(ms));
  }
  return text;
}

class RunLogFile : public LogSink {
 public:
  explicit RunLogFile(const fs::path& path) {
    std::error_code ec;
    if (fs::file_size(path, ec) > kLogFileMaxBytes && !ec) fs::rename(path, fs::path(path) += ".1", ec);
    // The log may name accounts and addresses: it is the user's alone from the first byte, and
    // a file left readable by others by an older build is closed up too.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::fchmod(fd, 0600);
      file_ = ::fdopen(fd, "a");
      if (!file_) ::close(fd);
    }
    if (file_) std::fprintf(file_, "---- pelmora run %s ----\n", LocalTime("%Y-%m-%d %H:%M:%S %z", false).c_str());
  }
  ~RunLogFile() override {
    if (file_) std::fclose(file_);
  }
  bool IsOpen() const { return file_ != nullptr; }
  void Write(const LogEntry& entry) override {
    if (!file_ || entry.offDisk) return;
    std::fprintf(file_, "%s [%s] %s\n", LocalTime("%H:%M:%S", true).c_str(), LogLevelName(entry.level),
                 entry.text.c_str());
    std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
};

// The console and the log file for one run, undone when the run ends (tests run several apps
// in one process).
class RunLogging {
 public:
  RunLogging() : consoleWas_(Debug::ConsoleMinimumLevel()), early_(std::make_shared<CaptureLogSink>()) {
    Debug::AddSink(early_);
  }
  ~RunLogging() {
    if (early_) Debug::RemoveSink(early_);
    if (file_) Debug::RemoveSink(file_);
    Debug::SetConsoleMinimumLevel(consoleWas_);
  }
  RunLogging(const RunLogging&) = delete;
  RunLogging& operator=(const RunLogging&) = delete;

  // A window run's console keeps to warnings and errors unless verbose; headless runs (tools,
  // scripts, tests) keep every entry on the console.
  void SetWindowConsole(bool window, bool verbose) {
    Debug::SetConsoleMinimumLevel(window && !verbose ? LogLevel::Warning : consoleWas_);
  }
  // Opens the log file in the data folder, with the entries written since the run began.
  void OpenFile(const std::string& dataDir) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    auto file = std::make_shared<RunLogFile>(fs::path(dataDir) / kLogFileName);
    std::vector<LogEntry> before = early_->Entries();
    Debug::RemoveSink(early_);
    early_.reset();
    if (!file->IsOpen()) {
      Debug::Log("[App] no log file in " + dataDir + ": this run is logged to the console only");
      return;
    }
    for (const LogEntry& e : before) file->Write(e);
    file_ = std::move(file);
    Debug::AddSink(file_);
  }

 private:
  LogLevel consoleWas_;
  std::shared_ptr<CaptureLogSink> early_;
  std::shared_ptr<RunLogFile> file_;
};

}  // namespace

struct App::Session {
  RunLogging logging;       // first in, last out: the rest may log while it goes
  StopSignals stopSignals;  // SIGINT and SIGTERM end the run at the next frame
  std::unique_ptr<Runtime> runtime;
  TraceWriter trace;
  std::vector<ScriptOp> ops;
  std::size_t nextOp = 0;
  std::shared_ptr<SdlWindowBackend> window;
  std::unique_ptr<WindowEvents> events;
  bool videoInitialised = false;
  bool failed = false;
  bool quitSent = false;
  long long pointerFinger = -1;  // the script's finger that is the pointer; -1: none
  bool textInputOn = false;      // SDL's text input, on while a field of the game wants it
  int capturesPending = 0;
  // The frame loop's place.
  long long lastFrame = -1;  // the last frame to run; -1: until the game or the player ends it
  long long framesDone = 0;
  double previous = 0;     // when the last window frame began
  double beat = 0;         // the window's frame interval
  double nextFrameAt = 0;  // when the next window frame is due

  ~Session() {
    // The runtime first: its components may still log into the trace and use the window.
    runtime.reset();
    events.reset();
    if (window) window->Close();
    window.reset();
    if (videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

App::App(AppOptions options, AppProgram program) : options_(std::move(options)), program_(std::move(program)) {}

App::~App() {
  if (removeDataDir_ && !dataDir_.empty()) {
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
  }
}

bool App::DisplayAvailable() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#endif
  if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) return false;
  if (const char* driver = std::getenv("SDL_VIDEODRIVER"))
    if (std::string(driver) == "offscreen" || std::string(driver) == "dummy") return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* current = SDL_GetCurrentVideoDriver();
  bool real = current && std::string(current) != "offscreen" && std::string(current) != "dummy";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return real;
}

std::string App::DefaultUserDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return (fs::path(xdg) / "pelmora").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / "pelmora").string();
  return (fs::temp_directory_path() / "pelmora").string();
}

int App::Run() {
  int rc = Begin();
  if (rc != kRunning) return rc;
  while (Step(true)) {
  }
  return End();
}

int App::Begin() {
  if (options_.help) {
    std::fputs(AppUsage(program_.flagsUsage).c_str(), stdout);
    return kExitOk;
  }
  // SDL's own handlers would turn the signals into a quit event only while video runs; ours
  // (the session's StopSignals) cover the headless run too.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  session_ = std::make_unique<Session>();
  int rc = Prepare(*session_);
  if (rc != kRunning) {
    session_.reset();
    return rc;
  }
  rc = StartSession(*session_);
  if (rc != kRunning) return FinishTrace(rc);
  return kRunning;
}

int App::Prepare(Session& s) {
  RunLogging& logging = s.logging;

  // Everything that can be wrong with the invocation is found before a frame runs.
  for (const std::string& root : options_.resourceRoots) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
      Debug::LogError("[App] --resources " + root + ": " + (fs::exists(root, ec) ? "not a folder" : "no such folder") +
                      "; no frame was run");
      return kExitBadArguments;
    }
  }
  if (!options_.scriptFile.empty()) {
    auto parsed = InputScript::Load(options_.scriptFile);
    if (!parsed.ok()) {
      Debug::LogError("[App] script " + parsed.error + "; no frame was run");
      return kExitBadArguments;
    }
    s.ops = std::move(parsed.ops);
  }
  if (!options_.traceFile.empty()) {
    std::string why;
    if (!s.trace.Open(options_.traceFile, why)) {
      Debug::LogError("[App] trace " + why);
      return kExitBadArguments;
    }
    s.trace.Attach();
  }

  headless_ = options_.headless || !DisplayAvailable();
  logging.SetWindowConsole(!headless_, options_.verbose);
  if (!options_.headless && headless_) Debug::Log("[App] no display: running headless");
  if (!headless_ && !OpenWindow(s)) headless_ = true;
  logging.SetWindowConsole(!headless_, options_.verbose);

  dataDir_ = options_.dataDir;
  if (dataDir_.empty()) {
    if (headless_) {
      dataDir_ = MakeTempDataDir();
      removeDataDir_ = true;
    } else {
      dataDir_ = DefaultUserDataDir();
    }
  }
  if (dataDir_.empty()) {
    Debug::LogError("[App] no data folder could be made");
    return kExitRunFailed;
  }
  logging.OpenFile(dataDir_);
  return kRunning;
}

int App::End() {
  if (!session_) return kExitRunFailed;
  return FinishTrace(EndSession(*session_));
}

int App::FinishTrace(int rc) {
  Session& s = *session_;
  s.trace.Detach();
  // A trace cut short (disk full) is not reported as written.
  if (std::string why; !s.trace.Finish(why)) {
    Debug::LogError("[App] trace " + why);
    if (rc == kExitOk) rc = kExitRunFailed;
  }
  session_.reset();
  return rc;
}

int App::StartSession(Session& s) {
  RuntimeOptions ro;
  ro.headless = headless_;
  ro.seed = options_.seedGiven || headless_
                ? options_.seed
                : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  ro.dataDir = dataDir_;
  ro.resourceRoots = options_.resourceRoots;
  if (!ro.resourceRoots.empty())
    for (auto& r : Resources::DefaultRoots()) ro.resourceRoots.push_back(r);
  ro.screenWidth = options_.width;
  ro.screenHeight = options_.height;
  // Both modes read a virtual wall clock; the window adds the real time its frames leave out.
  ro.virtualClock = true;
  ro.virtualClockStart = options_.clock ? *options_.clock : UnixSecondsNow();

  s.runtime = std::make_unique<Runtime>(ro);
  Runtime& rt = *s.runtime;
  if (s.window) {
    RenderSystem::Get().SetBackend(s.window);
    Screen::SetSize(s.window->width(), s.window->height());
    s.events = std::make_unique<WindowEvents>(rt);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(s.window->window(), &ww, &wh);
    if (ww > 0 && wh > 0)
      s.events->SetPixelScale(static_cast<float>(s.window->width()) / static_cast<float>(ww),
                              static_cast<float>(s.window->height()) / static_cast<float>(wh));
    Audio::OpenDevice();
  }
  rt.AddSceneLoadedListener([](int index) {
    TraceRecord r;
    r.kind = "scene";
    r.fields.emplace_back("index", static_cast<long long>(index));
    Trace::Record(std::move(r));
  });

  if (program_.beforeStartScene) program_.beforeStartScene(rt);
  if (!rt.LoadSceneNow(options_.scene)) {
    Debug::LogError("[App] start scene " + std::to_string(options_.scene) + " could not be loaded");
    s.runtime.reset();
    return kExitRunFailed;
  }

  s.lastFrame = options_.frames ? *options_.frames : (headless_ ? kDefaultHeadlessFrames : -1);
  s.previous = SteadySeconds();
  // The window's frames start on a fixed beat (the display's refresh): the loop sleeps until
  // the next beat is due, and a frame that overran starts the beat again instead of rushing
  // to catch up.
  s.beat = s.window && s.window->refreshInterval() > 0 ? s.window->refreshInterval() : kWindowFrameSeconds;
  s.nextFrameAt = s.previous + s.beat;
  return kRunning;
}

bool App::Step(bool pace) {
  if (!session_) return false;
  Session& s = *session_;
  Runtime& rt = *s.runtime;
  if (s.lastFrame >= 0 && s.framesDone >= s.lastFrame) return false;
  if (g_stopSignal) {
    Debug::Log(std::string("[App] ") + (g_stopSignal == SIGINT ? "SIGINT" : "SIGTERM") + ": quitting");
    return false;
  }
  const long long frame = s.framesDone + 1;
  s.trace.SetFrame(frame);

  while (s.nextOp < s.ops.size() && s.ops[s.nextOp].frame <= frame) {
    const ScriptOp& op = s.ops[s.nextOp++];
    if (!ApplyOp(s, op)) s.failed = true;
    if (s.quitSent) break;
  }
  if (s.quitSent || rt.quitRequested()) return false;
  RequestScreenshots(s, frame);

  double dt = rt.options().fixedDeltaTime;
  if (s.events) {
    s.events->Pump();
    while (pace && s.events->minimised() && !s.events->closeRequested() && !g_stopSignal) s.events->Pump(100);
    if (g_stopSignal) return Step(pace);  // quits at the top
    if (s.events->closeRequested()) {
      s.quitSent = true;
      return false;
    }
    double now = SteadySeconds();
    double elapsed = now - s.previous;
    s.previous = now;
    dt = elapsed < kMaxFrameSeconds ? elapsed : kMaxFrameSeconds;
    if (elapsed > dt) rt.AdvanceWallClock(elapsed - dt);
  }

  rt.Frame(dt);
  ApplyTextInput(s);
  s.framesDone = frame;
  framesRun_ = frame;
  if (s.capturesPending > 0) {
    Debug::LogError("[App] " + std::to_string(s.capturesPending) + " screenshot(s) of frame " + std::to_string(frame) +
                    " were not rendered");
    s.capturesPending = 0;
    s.failed = true;
  }
  if (rt.quitRequested()) return false;

  if (s.events && pace) {
    const double now = SteadySeconds();
    if (s.nextFrameAt <= now) s.nextFrameAt = now;
    else std::this_thread::sleep_for(std::chrono::duration<double>(s.nextFrameAt - now));
    s.nextFrameAt += s.beat;
  }
  return true;
}

int App::EndSession(Session& s) {
  Runtime& rt = *s.runtime;
  if (s.nextOp < s.ops.size())
    Debug::LogWarning("[App] " + std::to_string(s.ops.size() - s.nextOp) +
                      " script op(s) come after the last frame and were not applied (first at line " +
                      std::to_string(s.ops[s.nextOp].line) + ")");
  if (!s.quitSent) {
    s.quitSent = true;
    rt.SendApplicationQuit();
  }
  if (rt.runFailed()) s.failed = true;
  s.runtime.reset();
  return s.failed ? kExitRunFailed : kExitOk;
}

bool App::OpenWindow(Session& s) {
  // The asked size, scaled down to fit the display's usable area with its shape kept.
  int w = options_.width, h = options_.height;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Debug::LogWarning(std::string("[App] video could not be started (") + SDL_GetError() + "): running headless");
    return false;
  }
  s.videoInitialised = true;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // Leave room for the window's frame.
    double k = std::min({1.0, 0.95 * usable.w / w, 0.92 * usable.h / h});
    w = std::max(1, static_cast<int>(std::lround(w * k)));
    h = std::max(1, static_cast<int>(std::lround(h * k)));
  }
  auto window = std::make_shared<SdlWindowBackend>();
  if (!window->Open(w, h, "Pelmora")) {
    Debug::LogWarning("[App] the window could not be opened (" + window->lastError() + "): running headless");
    return false;
  }
  s.window = std::move(window);
  // SDL starts with text input on; it stays off until a field of the game takes the focus, so
  // an input method does not take the keys of play.
  SDL_StopTextInput();
  s.textInputOn = false;
  return true;
}

void App::ApplyTextInput(Session& s) {
  if (!s.window || Input::textInputWanted() == s.textInputOn) return;
  s.textInputOn = Input::textInputWanted();
  if (s.textInputOn) SDL_StartTextInput();
  else SDL_StopTextInput();
  Debug::Log(std::string("[App] text input ") + (s.textInputOn ? "started" : "stopped"));
}

void App::RequestScreenshots(Session& s, long long frame) {
  for (const ScreenshotRequest& shot : options_.screenshots) {
    if (shot.frame != frame) continue;
    std::error_code ec;
    fs::path parent = fs::path(shot.file).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    ++s.capturesPending;
    std::string file = shot.file;
    RenderSystem::Get().RequestCapture(file, [&s, file, frame](bool ok) {
      --s.capturesPending;
      if (ok) {
        Debug::Log("[App] screenshot of frame " + std::to_string(frame) + " written to " + file);
      } else {
        Debug::LogError("[App] screenshot of frame " + std::to_string(frame) + " could not be written to " + file);
        s.failed = true;
      }
    });
  }
}

bool App::ApplyOp(Session& s, const ScriptOp& op) {
  Runtime& rt = *s.runtime;
  auto where = [&] { return "[App] script line " + std::to_string(op.line) + " (" + ScriptOpName(op.kind) + "): "; };
  switch (op.kind) {
    case ScriptOp::Kind::Down:
    case ScriptOp::Kind::Move:
    case ScriptOp::Kind::Up:
    case ScriptOp::Kind::TouchDown:
    case ScriptOp::Kind::TouchMove:
    case ScriptOp::Kind::TouchUp: {
      Vec2 p = op.position;
      if (op.world) {
        // Converted when applied: the camera may have moved since the script was written.
        Camera* camera = Camera::main();
        if (!camera) {
          Debug::LogError(where() + "world positions need a main camera, and the scene has none");
          return false;
        }
        p = camera->WorldToScreenPoint(op.position);
      }
      // A finger as a touch screen reports it: a touch, and the first one down the pointer too.
      if (op.kind == ScriptOp::Kind::TouchDown) {
        Input::FingerDown(op.finger, p);
        if (s.pointerFinger < 0) {
          s.pointerFinger = op.finger;
          Input::Press(p);
        }
        return true;
      }
      if (op.kind == ScriptOp::Kind::TouchMove || op.kind == ScriptOp::Kind::TouchUp) {
        const bool up = op.kind == ScriptOp::Kind::TouchUp;
        if (up) Input::FingerUp(op.finger, p);
        else Input::FingerMove(op.finger, p);
        if (op.finger == s.pointerFinger) {
          if (up) {
            Input::Release(p);
            s.pointerFinger = -1;
          } else {
            Input::Move(p);
          }
        }
        return true;
      }
      if (op.kind == ScriptOp::Kind::Down) Input::Press(p);
      else if (op.kind == ScriptOp::Kind::Move) Input::Move(p);
      else Input::Release(p);
      return true;
    }
    case ScriptOp::Kind::Press: {
      EventSystem* events = EventSystem::current();
      if (!events || !events->PressPath(op.text)) {
        Debug::LogError(where() + "'" + op.text + "' could not be pressed");
        return false;
      }
      return true;
    }
    case ScriptOp::Kind::Focus: rt.SendApplicationFocus(op.value); return true;
    case ScriptOp::Kind::Pause: rt.SendApplicationPause(op.value); return true;
    case ScriptOp::Kind::Quit:
      s.quitSent = true;
      rt.SendApplicationQuit();
      return true;
    case ScriptOp::Kind::Away:
      // A phone in the background: focus goes, wall time passes without frames, focus returns.
      rt.SendApplicationFocus(false);
      rt.AdvanceWallClock(op.seconds);
      rt.SendApplicationFocus(true);
      return true;
    case ScriptOp::Kind::Key: Input::KeyDown(op.text.c_str()); return true;
    case ScriptOp::Kind::Text: Input::TypeText(op.text); return true;
    case ScriptOp::Kind::Wheel: Input::Scroll(static_cast<float>(op.steps)); return true;
  }
  return false;
}

}  // namespace pel
