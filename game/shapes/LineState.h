#pragma once
// Where a drawn shape is in its life. The values are stored and broadcast as plain integers.
#include <cstdint>

enum class LineState : std::int32_t {
  None = 0,           // created, not drawn yet
  Move_State = 1,     // being drawn
  Finish_State = 2,   // finished: a physical body
  Destory_State = 3,  // destroyed
  Hidden_State = 4,   // hidden while the first hint plays
  Visible_State = 5,  // shown again after the first hint
};
