#pragma once
// The game's commands in the debug console, for authoring hints: a level maker draws freely
// (no ink, zones never complete) and checks the stage's stored hint.
#include "kits/debugconsole/DebugConsole.h"

class DebugOptions : public kits::DebugOptionsContainer {
 public:
  static constexpr const char* LABEL_HINT = "编辑菜单";

  void EnterHintMode();
  void EixtHintMode();
  void TestHintMode();
  void TestClearHintMode();

  std::vector<Command> Commands() override;
};
