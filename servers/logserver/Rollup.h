#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "servers/logserver/RecordStore.h"

namespace pel::logserver {

// What the reports need of one UTC day's records, without the records: the day's players once
// each, and per level, event and ad position who and how many. A report over a year reads a
// year of these, not the year's rows. Players appear as their place in `players`.
struct DayDigest {
  int64_t day = 0;
  int64_t records = 0;
  int64_t playSeconds = 0;
  std::vector<std::string> players;                      // sorted, each once
  std::vector<std::pair<uint32_t, std::string>> logins;  // each player's last login version that day
  std::map<int64_t, std::vector<uint32_t>> started;      // level -> players who started it
  std::map<int64_t, std::vector<uint32_t>> finished;     // level -> players who finished it
  // level -> finish times in tenths of a second -> how many: medians within 0.1 s
  std::map<int64_t, std::map<int64_t, int64_t>> seconds;
  std::map<std::string, std::pair<int64_t, std::vector<uint32_t>>> events;  // key -> count, players
  std::map<std::string, std::array<int64_t, 3>> ads;                        // asked, shown, finished
};

// The digest of a day, made from its records.
DayDigest DigestDay(RecordStore& store, const std::string& project, int64_t day);

std::string SerializeDigest(const DayDigest& digest);
DayDigest ParseDigest(int64_t day, const std::string& text);

// Makes again the digests of the project's days that got records since their digest was made.
// Safe from many threads and processes at once (the last digest written is as good as any).
void RefreshDigests(RecordStore& store, const std::string& project);

}  // namespace pel::logserver
