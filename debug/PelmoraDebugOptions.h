#pragma once
// The maker's commands in the debug console: close it, put the debug button away, and reset a
// player's progress and settings.
#include "kits/debugconsole/DebugConsole.h"

namespace Pelmora {

class PelmoraDebugOptions : public kits::DebugOptionsContainer {
 public:
  static constexpr const char* LABEL_FUNCTION = "功能菜单";
  static constexpr const char* LABEL_CHEATING = "作弊菜单";

  void CloseConsole();
  void CloseEntry();
  void ClearAllData();

  std::vector<Command> Commands() override;
};

}  // namespace Pelmora
