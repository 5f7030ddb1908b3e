#pragma once
// The game's analytics events. The name sent to the SDK is the member's name as written.
#include <cstdint>

enum class TraceEvent : std::int32_t {
  None = 0,
  start_stage = 1,        // "stageid" = level number (index + 1)
  end_stage = 2,          // "stageid" = level number, "time" = seconds played
  generalhint_click = 3,  // "stageid" = level number
  hint1_click = 4,        // "stageid" = level number
  hint2_click = 5,        // "stageid" = level number
  button_click = 6,       // "type" = ButtonType name
  adshow = 7,             // "type", "source", "stageid" = level index (zero-based)
  adplay = 8,             // as adshow
  user_level_start = 9,   // "level" = the name of a level the player made (never in the worlds' funnel)
  user_level_end = 10,    // "level" = its name, "time" = seconds played
};

// The member's name; "None" for a value outside the enumeration.
const char* ToString(TraceEvent value);
