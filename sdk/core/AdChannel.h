#pragma once
// Platform channel of an SDK configuration record (stored as its 32-bit value).
#include <cstdint>

enum class AdChannel : std::int32_t {
  Android = 0,
  iOS = 1,
};
