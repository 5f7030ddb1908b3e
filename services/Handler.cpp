/*
 * Numbers function-object handlers from 1; function-pointer handlers keep serial 0.
 */
#include "services/Handler.h"

#include <atomic>

namespace pel::detail {
std::uint64_t NextHandlerSerial() {
  static std::atomic<std::uint64_t> next{0};
  return ++next;
}
}  // namespace pel::detail
