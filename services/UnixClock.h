#pragma once
// The game's Unix-second clock: seconds of the engine's wall clock (UTC; virtual in headless
// runs) since epoch, rounded to the nearest second with halves to even. The timer service's and
// the ad policy's GetTimeStamp both read it, so their stamps always compare. The SDK's own time
// stamps (VantuSDK::TimeStampNow: local seconds since the local 1970 epoch, truncated) are a
// second clock, kept apart on purpose; never compare a stamp of one with the other.
// Needs a live Runtime.
#include <chrono>
#include <cstdint>

std::int64_t RoundedSecondsSince(std::chrono::sys_seconds epoch);
