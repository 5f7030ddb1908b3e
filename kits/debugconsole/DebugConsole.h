#pragma once
// A stand-in for the on-device debug console that level makers and testers open over the game:
// a panel above every scene ("DebugConsole/Panel") with three tabs. Options lists the commands
// of every registered options container under their category labels, one button each
// ("DebugConsole/Panel/Options/<command>"), which runs the command when tapped. Log shows the
// recent log entries with their levels, newest last, filtered by level. System shows the last
// frame's time by phase, the object and body counts, and the lines of every added source. Opened with or without its
// entry code (a setting of "Kits/DebugConsole": digits typed on its keypad); while it is up the game beneath gets no
// pointer or key input. Main thread only; its state lives in the current Runtime.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pel {
class GameObject;
}

namespace kits {

// A set of console commands, each with the category label it is listed under.
class DebugOptionsContainer {
 public:
  struct Command {
    std::string category;
    std::string name;
    std::function<void()> run;
  };
  virtual ~DebugOptionsContainer() = default;
  virtual std::vector<Command> Commands() = 0;
};

class DebugConsole {
 public:
  enum class Tab { Options = 0, Log = 1, System = 2 };
  enum class LogFilter { All = 0, Warnings = 1, Errors = 2 };

  // Builds the hidden panel and starts keeping the log; later calls do nothing.
  static void Init();
  static bool initialised();
  // Adds the container's commands to the options tab (in the order added); needs no Init.
  static void AddOptions(std::shared_ptr<DebugOptionsContainer> options);

  // Opens the panel on tab. With the entry code, the keypad asks for it first.
  static void Show(Tab tab, bool withEntryCode);
  static void Hide();
  static bool IsShowing();
  static Tab CurrentTab();
  static bool AwaitingEntryCode();
  static void SetLogFilter(LogFilter filter);

  // The lines the log and system tabs show now (for tests and tools).
  static std::vector<std::string> LogLines();
  static std::vector<std::string> SystemLines();
  // Lines the System tab shows after its own, asked for each time it is drawn.
  static void AddSystemLines(std::function<std::vector<std::string>()> source);
};

}  // namespace kits
