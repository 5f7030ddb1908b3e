#pragma once
// The buttons whose presses are traced as "button_click" (there is no member 0).
#include <cstdint>

enum class ButtonType : std::int32_t {
  reset = 1,
  home = 2,
  start = 3,
  levelpanel = 4,
};

// The member's name; "" for a value outside the enumeration.
const char* ToString(ButtonType value);
