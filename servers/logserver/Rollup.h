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
// each (as the numbers the store gives players), and per level, event and ad position who and
// how many. A report over a year reads a year of these, not the year's rows. Every list of
// players is sorted and holds each once.
struct DayDigest {
  int64_t day = 0;
  int64_t records = 0;
  int64_t playSeconds = 0;
  std::vector<int64_t> players;
  std::vector<std::string> versions;                 // the login versions seen that day
  std::vector<std::pair<int64_t, int32_t>> logins;   // player, their last login's version that day
  std::map<int64_t, std::vector<int64_t>> started;   // level -> players who started it
  std::map<int64_t, std::vector<int64_t>> finished;  // level -> players who finished it
  // level -> finish times in tenths of a second -> how many: medians within 0.1 s
  std::map<int64_t, std::map<int64_t, int64_t>> seconds;
  std::map<std::string, std::pair<int64_t, std::vector<int64_t>>> events;  // key -> count, players
  std::map<std::string, std::array<int64_t, 3>> ads;                       // asked, shown, finished
  // Levels players made in the game's editor ("user_level_start", "user_level_end"), apart from
  // the worlds' funnel. The game traces an end only when the level is won.
  std::vector<int64_t> userLevelPlayers;  // who started or won one
  std::vector<int64_t> userLevelWinners;  // who won one
  int64_t userLevelStarts = 0;
  int64_t userLevelWins = 0;
  int64_t userLevelTenths = 0;  // the won plays' times, in tenths of a second
  // name -> starts, wins: the names players gave them; the day's kUserLevelNames most played
  std::map<std::string, std::array<int64_t, 2>> userLevelNames;
};

// The digests' format; a digest of another is refused (a database made by an older server has
// its digests made again when it is opened).
constexpr int kDigestFormat = 2;
// Names kept per day: a name played only a little on each of many days may go unnamed, while
// the figures count every play.
constexpr size_t kUserLevelNames = 100;
// Bytes of a level's name kept (the rest is cut).
constexpr size_t kUserLevelNameBytes = 80;

// The digest of a day, made from its records (numbering its new players in the store).
DayDigest DigestDay(RecordStore& store, const std::string& project, int64_t day);

// A compact text: a JSON line for the texts and small counts, then the lists of players as
// differences of sorted numbers, which a year of days reads back quickly.
std::string SerializeDigest(const DayDigest& digest);
DayDigest ParseDigest(int64_t day, const std::string& text);

// Makes again the digests of the project's days that got records since their digest was made.
// Safe from many threads and processes at once (the last digest written is as good as any).
void RefreshDigests(RecordStore& store, const std::string& project);

}  // namespace pel::logserver
