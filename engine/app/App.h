#pragma once
// The pelmora application: one run of the game from its command-line options, in a window
// when a display is present, headless otherwise or when asked. Both modes share one frame
// loop: before frame N the script's ops for N are applied; frame N runs (real time in the
// window, a fixed 1/60 s headless); screenshots asked for frame N are written after it. The
// run ends after --frames frames, on a quit op, when the window closes, or when the game
// requests it; the components then hear OnApplicationQuit (once).
#include <functional>
#include <memory>
#include <string>

#include "engine/app/AppOptions.h"
#include "engine/app/InputScript.h"

namespace pel {

class Runtime;

// What the program adds to a run of the app: the --help lines of its own flags, and a call once
// the runtime exists, before the start scene loads (where the program hands its modules what
// its flags asked for).
struct AppProgram {
  std::string flagsUsage;
  std::function<void(Runtime&)> beforeStartScene;
};

class App {
 public:
  // Process exit codes of Run.
  static constexpr int kExitOk = 0;  // the run went as asked
  static constexpr int kExitRunFailed =
      1;  // the start scene, a screenshot or a script op failed, or the game failed the run
  static constexpr int kExitBadArguments = 2;  // a bad command line, script or trace file; no frame ran

  explicit App(AppOptions options, AppProgram program = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the whole app and returns the exit code. Creates (and destroys) the Runtime, so none
  // may exist when it is called. Call once.
  int Run();

  // Run in three parts, for hosts that call the program once a frame (a browser page): Begin
  // returns kRunning when frames are to run (else the exit code, and the run is over); Step
  // runs one frame and returns false once the run is to end (pace: sleep until the next frame
  // is due, and wait while the window is minimised); End ends the run and gives the exit code.
  static constexpr int kRunning = -1;
  int Begin();
  bool Step(bool pace);
  int End();

  // After Run: what happened.
  bool ranHeadless() const { return headless_; }
  long long framesRun() const { return framesRun_; }
  const std::string& dataDir() const { return dataDir_; }

  // True when SDL can open a window on a real display (an X11 or Wayland session).
  static bool DisplayAvailable();
  // The data folder a window run uses when --data-dir is not given.
  static std::string DefaultUserDataDir();

 private:
  struct Session;
  int Prepare(Session& s);
  int StartSession(Session& s);
  int EndSession(Session& s);
  int FinishTrace(int rc);  // ends the session with rc, or a failure when the trace is cut short
  bool ApplyOp(Session& s, const ScriptOp& op);
  // Starts or stops SDL's text input as Input::textInputWanted says (window runs).
  static void ApplyTextInput(Session& s);
  bool OpenWindow(Session& s);
  void RequestScreenshots(Session& s, long long frame);

  AppOptions options_;
  AppProgram program_;
  bool headless_ = true;
  long long framesRun_ = 0;
  std::string dataDir_;
  bool removeDataDir_ = false;
  std::unique_ptr<Session> session_;
};

}  // namespace pel
