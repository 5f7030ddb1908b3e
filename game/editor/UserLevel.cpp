/*
 * Maps part kinds to their template names and back through one table, whose order must follow
 * PartKind because the enum value is the index.
 */
#include "game/editor/UserLevel.h"

namespace {
constexpr std::string_view kNames[kPartKindCount] = {"Ground",     "Wall",  "Shelf", "Obstacle", "Spikes", "RedZone",
                                                     "FinishZone", "Crate", "Ball",  "Domino",   "Lever"};
}

std::string_view PartKindName(PartKind kind) {
  const int i = static_cast<int>(kind);
  return i >= 0 && i < kPartKindCount ? kNames[i] : std::string_view();
}

// The match is exact, case included; out stays untouched when nothing matches.
bool PartKindFromName(std::string_view name, PartKind& out) {
  for (int i = 0; i < kPartKindCount; ++i) {
    if (kNames[i] == name) {
      out = static_cast<PartKind>(i);
      return true;
    }
  }
  return false;
}
