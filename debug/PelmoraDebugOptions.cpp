/*
 * Console commands for closing the console, hiding the debug button and wiping the stored
 * preferences. The lambdas capture this, so the object must outlive them.
 */
#include "debug/PelmoraDebugOptions.h"

#include "debug/DebugEntry.h"
#include "engine/core/Debug.h"
#include "engine/platform/Prefs.h"

namespace Pelmora {

void PelmoraDebugOptions::CloseConsole() { kits::DebugConsole::Hide(); }

void PelmoraDebugOptions::CloseEntry() {
  // The console goes first, then the button that would reopen it.
  CloseConsole();
  DebugEntry::Hide();
}

void PelmoraDebugOptions::ClearAllData() {
  pel::Prefs::DeleteAll();
  pel::Debug::Log("<color=red>--- Clear all user data ---</color>");
}

std::vector<kits::DebugOptionsContainer::Command> PelmoraDebugOptions::Commands() {
  return {{LABEL_FUNCTION, "CloseConsole", [this] { CloseConsole(); }},
          {LABEL_FUNCTION, "CloseEntry", [this] { CloseEntry(); }},
          {LABEL_CHEATING, "ClearAllData", [this] { ClearAllData(); }}};
}

}  // namespace Pelmora
