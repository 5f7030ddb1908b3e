#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pel::logserver {

constexpr int64_t kMillisPerDay = 86'400'000;

// Milliseconds since the Unix epoch, UTC.
int64_t NowMillis();

// Days since 1970-01-01 (UTC) of a millisecond time stamp, rounding towards the past.
int64_t DayOfMillis(int64_t millis);

// "YYYY-MM-DD" of a day number, and back; nullopt for anything that is not a real date.
std::string DayToDate(int64_t day);
std::optional<int64_t> DateToDay(std::string_view date);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" of a millisecond time stamp.
std::string MillisToIso(int64_t millis);

}  // namespace pel::logserver
