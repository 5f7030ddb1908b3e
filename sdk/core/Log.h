#pragma once
// The SDK's log: every message is written to the engine log as "[PL] " + message, as an
// information (D), warning (W) or error (E) entry, while Enabled is true. Enabled starts true in
// every run. Main thread only.
#include <string_view>

#include "engine/core/RuntimeStatic.h"

class Log {
 public:
  static constexpr const char* LOG_HEADER = "PL";
  // Gate of D, W and E.
  static inline pel::RuntimeStatic<bool> Enabled{true};

  static void D(std::string_view message);
  // An information entry that holds the player's data: kept off disk while offDisk is true.
  static void D(std::string_view message, bool offDisk);
  static void W(std::string_view message);
  static void E(std::string_view message);
};
