/*
 * Rounds by hand, independent of the floating-point rounding mode.
 */
#include "services/UnixClock.h"

#include <cmath>

#include "engine/core/Time.h"

std::int64_t RoundedSecondsSince(std::chrono::sys_seconds epoch) {
  const double x = pel::Time::WallClock() - static_cast<double>(epoch.time_since_epoch().count());
  double r = std::floor(x);
  const double rest = x - r;
  // 10.5 stays 10 because 10 is even; 11.5 becomes 12.
  if (rest > 0.5 || (rest == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  return static_cast<std::int64_t>(r);
}
