/*
 * Puts the bracketed header in front of a message and passes it to the engine log at the level of
 * the method called, unless the gate is closed.
 */
#include "sdk/core/Log.h"

#include <string>

#include "engine/core/Debug.h"

namespace {
void Write(pel::LogLevel level, std::string_view message, bool offDisk = false) {
  // Without a runtime the gate reads its starting value.
  const bool* on = Log::Enabled.TryGet();
  // Tested before the text is built, so a muted message costs no string work.
  if (on ? !*on : !Log::Enabled.initial()) return;
  std::string text = "[";
  text += Log::LOG_HEADER;
  text += "] ";
  text += message;
  pel::Debug::Write(level, text, offDisk);
}
}  // namespace

void Log::D(std::string_view message) { Write(pel::LogLevel::Info, message); }
void Log::D(std::string_view message, bool offDisk) { Write(pel::LogLevel::Info, message, offDisk); }
void Log::W(std::string_view message) { Write(pel::LogLevel::Warning, message); }
void Log::E(std::string_view message) { Write(pel::LogLevel::Error, message); }
