/*
 * Converts between millisecond time stamps, day numbers and date texts, all in UTC. Day numbers
 * count from 1970-01-01 and may be negative. The two civil calendar helpers do the arithmetic, and
 * the public functions add the rounding, the parsing and the text layout.
 */
#include "servers/logserver/Clock.h"

#include <chrono>
#include <cstdio>

namespace pel::logserver {

namespace {

// Civil calendar from and to day numbers (proleptic Gregorian, UTC), valid far beyond any
// time stamp a record can carry.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last. For 1970-01-01 y becomes 1969, era
  // 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives day 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes 145999
  // and gives year 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

}  // namespace

int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t DayOfMillis(int64_t millis) {
  int64_t day = millis / kMillisPerDay;
  // Division truncates towards zero, so a negative remainder needs one day less: -1 ms is day -1,
  // 1969-12-31.
  if (millis % kMillisPerDay < 0) --day;
  return day;
}

std::string DayToDate(int64_t day) {
  int64_t y;
  unsigned m, d;
  CivilFromDays(day, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  return buf;
}

std::optional<int64_t> DateToDay(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  auto digits = [&](size_t from, size_t count) -> std::optional<int> {
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (date[i] < '0' || date[i] > '9') return std::nullopt;
      v = v * 10 + (date[i] - '0');
    }
    return v;
  };
  auto y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
  // The day may still be too large here; 2023-02-31 turns into 2023-03-03, which the comparison
  // below rejects.
  const int64_t day = DaysFromCivil(*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d));
  // 31 February and the like come back as another date.
  if (DayToDate(day) != date) return std::nullopt;
  return day;
}

std::string MillisToIso(int64_t millis) {
  const int64_t day = DayOfMillis(millis);
  // DayOfMillis rounds down, so this lies between 0 and 86399999 even before 1970: -1 gives
  // 1969-12-31T23:59:59.999Z.
  const int64_t inDay = millis - day * kMillisPerDay;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%sT%02lld:%02lld:%02lld.%03lldZ", DayToDate(day).c_str(),
                static_cast<long long>(inDay / 3'600'000), static_cast<long long>(inDay / 60'000 % 60),
                static_cast<long long>(inDay / 1000 % 60), static_cast<long long>(inDay % 1000));
  return buf;
}

}  // namespace pel::logserver
