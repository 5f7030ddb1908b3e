#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "servers/logserver/RecordStore.h"

namespace pel::logserver {

// One UTC day of the chosen range.
struct DayFigures {
  int64_t day = 0;                  // days since 1970-01-01
  int64_t installs = 0;             // players whose first record came that day
  int64_t active = 0;               // players with any record that day
  int64_t playSeconds = 0;          // play time reported that day
  double playSecondsPerPlayer = 0;  // playSeconds / active (0 on a day without players)
};

// The players who installed on one day and how many came back one and seven days later.
// A rate is absent while its day has not come yet.
struct RetentionRow {
  int64_t day = 0;
  int64_t installs = 0;
  int64_t back1 = 0;
  int64_t back7 = 0;
  std::optional<double> day1;
  std::optional<double> day7;
};

struct VersionRow {
  std::string version;
  int64_t players = 0;  // players whose latest login in the range named this version
};

// One level of the funnel, from the "start_stage" and "end_stage" events ("stageid" first,
// then "time" in seconds for the end).
struct LevelRow {
  int64_t level = 0;
  int64_t started = 0;   // players who started it
  int64_t finished = 0;  // players who finished it
  std::optional<double> medianSeconds;
  int64_t stopped = 0;  // players for whom this is the furthest level started, never finished
};

struct EventRow {
  std::string key;
  int64_t count = 0;
  int64_t players = 0;
};

// Ad counters per position: asked ("wakeUp"), shown ("wakeUpSucess"), finished ("finish").
struct AdsRow {
  std::string position;
  int64_t asked = 0;
  int64_t shown = 0;
  int64_t finished = 0;
  std::optional<double> shownRate;     // shown / asked
  std::optional<double> finishedRate;  // finished / shown
};

// A level a player made, by the name its maker gave it (players' levels of one name are counted
// together).
struct UserLevelRow {
  std::string name;
  int64_t starts = 0;
  int64_t wins = 0;
};

// The levels players made in the game's editor, apart from the worlds' funnel.
struct UserLevels {
  int64_t players = 0;  // players who played one
  int64_t winners = 0;  // players who won one
  int64_t starts = 0;
  int64_t wins = 0;                      // the game traces a level's end only when it is won
  double secondsPlayed = 0;              // the won plays' times
  std::vector<UserLevelRow> mostPlayed;  // by starts and wins, at most kMostPlayedUserLevels
};
constexpr size_t kMostPlayedUserLevels = 10;

struct Report {
  std::string project;
  int64_t fromDay = 0;
  int64_t toDay = 0;  // inclusive
  int64_t records = 0;
  int64_t players = 0;   // players active in the range
  int64_t installs = 0;  // players who installed in the range
  std::vector<DayFigures> days;
  std::vector<RetentionRow> retention;
  std::vector<VersionRow> versions;
  std::vector<LevelRow> levels;
  int64_t levelCount = 0;      // the game's levels; starting the one after the last is finishing the game
  int64_t finishedGame = 0;    // players who finished the game in the range
  double dailyActiveMean = 0;  // mean of the days' active players, from the first install on
  std::vector<EventRow> events;
  std::vector<AdsRow> ads;
  UserLevels userLevels;
};

// The game ships this many levels.
constexpr int kShippedLevelCount = 32;

// The figures of a project's records over the UTC days fromDay..toDay, both included. todayDay
// says which retention days have come yet; levelCount is the game's number of levels.
Report BuildReport(RecordStore& store, const std::string& project, int64_t fromDay, int64_t toDay, int64_t todayDay,
                   int levelCount = kShippedLevelCount);

std::string ReportToJson(const Report& report);

}  // namespace pel::logserver
