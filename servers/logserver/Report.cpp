/*
 * Turns a project's stored day digests into the figures of a report, then writes those figures as
 * JSON. BuildReport first has the digests brought up to date, then groups new players into cohorts
 * by first day, and only then walks the digests once in day order, since the return counts need
 * the cohorts ready. The walk adds up counts and marks player flags; the steps after it turn flags
 * and histograms into rows. ReportToJson only formats a finished report and reads nothing from the
 * store.
 */
#include "servers/logserver/Report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "servers/logserver/Clock.h"
#include "servers/logserver/Rollup.h"

namespace pel::logserver {

namespace {

// Gives no value, rather than 0, when there is nothing to divide by, so that a rate nobody could
// have is told apart from a rate of zero.
std::optional<double> Ratio(int64_t part, int64_t whole) {
  if (whole <= 0) return std::nullopt;
  return static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

Report BuildReport(RecordStore& store, const std::string& project, int64_t fromDay, int64_t toDay, int64_t todayDay,
                   int levelCount) {
  Report report;
  report.project = project;
  report.fromDay = fromDay;
  report.toDay = toDay;
  report.levelCount = levelCount;
  // A reversed range gives a report with no days, and the store is not asked.
  if (toDay < fromDay) return report;

  const auto dayCount = static_cast<size_t>(toDay - fromDay + 1);
  report.days.resize(dayCount);
  // Every day of the range gets its entry, also without records, so a day's place is day -
  // fromDay: with fromDay 100, day 103 is days[3].
  for (size_t i = 0; i < dayCount; ++i) report.days[i].day = fromDay + static_cast<int64_t>(i);

  // The report reads the days' digests, made again first for the days that got records since.
  RefreshDigests(store, project);

  // Installs: a player installs on the day of their first record ever, which may lie before
  // the range; only installs inside it are counted.
  std::map<int64_t, std::vector<int64_t>> cohorts;
  // The days returned lie inside the range, which the indexing of report.days by cohort day
  // further down relies on.
  for (const auto& [pid, day] : store.FirstDays(project, fromDay, toDay)) cohorts[day].push_back(pid);
  const std::optional<int64_t> firstInstall = store.FirstDayOfAll(project);

  // Each cohort's returns are counted as the days one and seven after it come by, from each
  // player's first day: no day's players are kept once its digest is merged.
  std::unordered_map<int64_t, int64_t> firstDayOf;
  for (const auto& [day, pids] : cohorts) {
    for (int64_t pid : pids) firstDayOf[pid] = day;
  }
  std::map<int64_t, std::pair<int64_t, int64_t>> back;  // cohort day -> back on day 1, on day 7

  // Sets of players are flags by player number: a year of digests merges without hashing.
  using Flags = std::vector<char>;
  // At least doubling the size keeps repeated growth cheap as higher numbers turn up. The number
  // is used as an index, so it must not be negative.
  auto set = [](Flags& f, int64_t p) {
    const auto i = static_cast<size_t>(p);
    if (i >= f.size()) f.resize(std::max(i + 1, f.size() * 2), 0);
    f[i] = 1;
  };
  auto has = [](const Flags& f, int64_t p) { return static_cast<size_t>(p) < f.size() && f[static_cast<size_t>(p)]; };
  auto count = [](const Flags& f) { return static_cast<int64_t>(std::count(f.begin(), f.end(), 1)); };
  Flags players, finishedTheGame;
  // Indexed by player number: in furthest 0 means no level started, in latestVersion -1 means no
  // login seen.
  std::vector<int64_t> furthest;
  std::vector<int32_t> latestVersion;
  std::vector<std::string> versionNames;
  std::map<std::string, int32_t> versionIndex;
  std::map<int64_t, Flags> startedBy, finishedBy;
  std::map<int64_t, std::map<int64_t, int64_t>> finishTenths;
  std::map<std::string, std::pair<int64_t, Flags>> events;
  std::map<std::string, AdsRow> ads;
  Flags userLevelPlayers, userLevelWinners;
  std::map<std::string, std::array<int64_t, 2>> userLevelNames;
  int64_t userLevelTenths = 0;
  // With 32 levels this is 33, the level whose start means the game is done.
  const int64_t gameDone = static_cast<int64_t>(levelCount) + 1;

  // Activity runs seven days past the range so the last cohorts' day-7 returns are seen.
  store.ForEachDigest(project, fromDay, toDay + 7, [&](int64_t day, const std::string& text) {
    const DayDigest d = ParseDigest(day, text);
    for (int64_t p : d.players) {
      const auto it = firstDayOf.find(p);
      if (it == firstDayOf.end()) continue;
      // A player of cohort day 100 found in the digest of day 101 counts as back on day 1, in that
      // of day 107 as back on day 7.
      if (it->second + 1 == day) ++back[it->second].first;
      if (it->second + 7 == day) ++back[it->second].second;
    }
    // The days after the range serve only the returns; past this point they would index beyond
    // report.days.
    if (day > toDay) return;
    auto& figures = report.days[static_cast<size_t>(day - fromDay)];
    report.records += d.records;
    figures.playSeconds += d.playSeconds;
    figures.active = static_cast<int64_t>(d.players.size());
    for (int64_t p : d.players) set(players, p);
    for (const auto& [who, version] : d.logins) {
      // The digest's own version index is translated into one shared by all days: a new text takes
      // the next free number, and a known one keeps its number.
      const auto [it, added] = versionIndex.emplace(d.versions[static_cast<size_t>(version)],
                                                    static_cast<int32_t>(versionNames.size()));
      if (added) versionNames.push_back(it->first);
      const auto i = static_cast<size_t>(who);
      if (i >= latestVersion.size()) latestVersion.resize(std::max(i + 1, latestVersion.size() * 2), -1);
      latestVersion[i] = it->second;  // days come in order: the latest stays
    }
    for (const auto& [level, who] : d.started) {
      // The game traces the start of the level after its last when the last is done.
      if (level == gameDone) {
        // This start goes only into the finished-game set, so it makes no funnel row and does not
        // raise anyone's furthest level.
        for (int64_t p : who) set(finishedTheGame, p);
        continue;
      }
      auto& f = startedBy[level];
      for (int64_t p : who) {
        set(f, p);
        const auto i = static_cast<size_t>(p);
        if (i >= furthest.size()) furthest.resize(std::max(i + 1, furthest.size() * 2), 0);
        // The highest level counts, not the last one played: replaying level 3 after level 9
        // leaves 9.
        furthest[i] = std::max(furthest[i], level);
      }
    }
    for (const auto& [level, who] : d.finished) {
      auto& f = finishedBy[level];
      for (int64_t p : who) set(f, p);
    }
    for (const auto& [level, h] : d.seconds) {
      auto& into = finishTenths[level];
      // Counts per tenth of a second can be added across days, whereas the range's median could
      // not be had from the days' medians.
      for (const auto& [tenths, c] : h) into[tenths] += c;
    }
    for (const auto& [key, e] : d.events) {
      auto& into = events[key];
      // Occurrences add up, but players go through flags, so one who sends the event on three days
      // counts once.
      into.first += e.first;
      for (int64_t p : e.second) set(into.second, p);
    }
    for (int64_t p : d.userLevelPlayers) set(userLevelPlayers, p);
    for (int64_t p : d.userLevelWinners) set(userLevelWinners, p);
    report.userLevels.starts += d.userLevelStarts;
    report.userLevels.wins += d.userLevelWins;
    userLevelTenths += d.userLevelTenths;
    for (const auto& [name, n] : d.userLevelNames) {
      auto& into = userLevelNames[name];
      into[0] += n[0];
      into[1] += n[1];
    }
    for (const auto& [position, a] : d.ads) {
      auto& row = ads[position];
      row.asked += a[0];
      row.shown += a[1];
      row.finished += a[2];
    }
  });

  report.players = count(players);
  report.userLevels.players = count(userLevelPlayers);
  report.userLevels.winners = count(userLevelWinners);
  report.userLevels.secondsPlayed = static_cast<double>(userLevelTenths) / 10.0;
  for (const auto& [name, n] : userLevelNames) report.userLevels.mostPlayed.push_back({name, n[0], n[1]});
  // The rows arrive in name order from the map and the stable sort keeps it among equals, so the
  // cut below does not depend on chance.
  std::stable_sort(report.userLevels.mostPlayed.begin(), report.userLevels.mostPlayed.end(),
                   [](const UserLevelRow& a, const UserLevelRow& b) { return a.starts + a.wins > b.starts + b.wins; });
  if (report.userLevels.mostPlayed.size() > kMostPlayedUserLevels) {
    report.userLevels.mostPlayed.resize(kMostPlayedUserLevels);
  }
  report.finishedGame = count(finishedTheGame);
  for (auto& d : report.days) {
    d.playSecondsPerPlayer = d.active > 0 ? static_cast<double>(d.playSeconds) / static_cast<double>(d.active) : 0.0;
  }
  // Days before the game's first install had no one who could play: they stay out of the mean.
  if (firstInstall) {
    double sum = 0;
    int64_t counted = 0;
    for (const auto& d : report.days) {
      // In a ten-day range whose fourth day has the first install, the sum is divided by 7. Later
      // days without players still count as zero.
      if (d.day < *firstInstall) continue;
      sum += static_cast<double>(d.active);
      ++counted;
    }
    report.dailyActiveMean = counted > 0 ? sum / static_cast<double>(counted) : 0.0;
  }

  for (auto& [day, pids] : cohorts) {
    auto& figures = report.days[static_cast<size_t>(day - fromDay)];
    figures.installs = static_cast<int64_t>(pids.size());
    report.installs += figures.installs;
    RetentionRow row;
    row.day = day;
    row.installs = figures.installs;
    row.back1 = back[day].first;
    row.back7 = back[day].second;
    // The rate appears as soon as its day has begun, so today's may still grow. With today as day
    // 107, the cohort of day 100 has a day-7 rate and that of day 101 has none.
    if (day + 1 <= todayDay) row.day1 = Ratio(row.back1, row.installs);
    if (day + 7 <= todayDay) row.day7 = Ratio(row.back7, row.installs);
    report.retention.push_back(row);
  }

  std::vector<int64_t> versionPlayers(versionNames.size(), 0);
  // Each player counts for one version. A version all its players have moved on from stays listed
  // with 0.
  for (int32_t v : latestVersion) {
    if (v >= 0) ++versionPlayers[static_cast<size_t>(v)];
  }
  std::map<std::string, int64_t> versions;
  for (size_t i = 0; i < versionNames.size(); ++i) versions[versionNames[i]] = versionPlayers[i];
  for (const auto& [version, c] : versions) report.versions.push_back({version, c});
  std::stable_sort(report.versions.begin(), report.versions.end(),
                   [](const auto& a, const auto& b) { return a.players > b.players; });

  std::map<int64_t, int64_t> stopped;
  for (size_t p = 0; p < furthest.size(); ++p) {
    const int64_t level = furthest[p];
    // Level 0 marks a number with no start in the range. Someone whose furthest start is level 5
    // stopped there unless level 5's finishers include them; finishes of other levels do not
    // matter.
    if (level == 0) continue;
    const auto it = finishedBy.find(level);
    if (it == finishedBy.end() || !has(it->second, static_cast<int64_t>(p))) ++stopped[level];
  }
  // A level can be finished in the range without being started in it, so rows are made for levels
  // found in either map.
  std::set<int64_t> levels;
  for (const auto& [l, f] : startedBy) levels.insert(l);
  for (const auto& [l, f] : finishedBy) levels.insert(l);
  for (int64_t level : levels) {
    LevelRow row;
    row.level = level;
    row.started = startedBy.count(level) ? count(startedBy[level]) : 0;
    row.finished = finishedBy.count(level) ? count(finishedBy[level]) : 0;
    row.stopped = stopped[level];
    // The median of the merged histograms: the middle time, or the mean of the two middle ones.
    const auto& h = finishTenths[level];
    int64_t total = 0;
    for (const auto& [tenths, c] : h) total += c;
    if (total > 0) {
      // Walks the histogram to the k-th time, counted from 0. For two plays at 100 tenths, one at
      // 120 and one at 150 the total is 4, nth(1) gives 10.0 and nth(2) gives 12.0, so the median
      // is 11.0.
      auto nth = [&](int64_t k) {
        for (const auto& [tenths, c] : h) {
          if (k < c) return static_cast<double>(tenths) / 10.0;
          k -= c;
        }
        return 0.0;
      };
      row.medianSeconds = total % 2 ? nth(total / 2) : (nth(total / 2 - 1) + nth(total / 2)) / 2.0;
    }
    report.levels.push_back(row);
  }

  for (const auto& [key, e] : events) report.events.push_back({key, e.first, count(e.second)});
  for (auto& [position, row] : ads) {
    row.position = position;
    row.shownRate = Ratio(row.shown, row.asked);
    row.finishedRate = Ratio(row.finished, row.shown);
    report.ads.push_back(row);
  }
  return report;
}

// Members appear in the order they are added, as ordered_json keeps it. It holds them in a vector
// that may move when a key is added, so each reference taken from out is used up before the next
// key is assigned.
std::string ReportToJson(const Report& r) {
  using nlohmann::ordered_json;
  // A missing value becomes JSON null, so the key is there in every row.
  auto opt = [](const std::optional<double>& v) { return v ? ordered_json(*v) : ordered_json(); };
  ordered_json out;
  out["project"] = r.project;
  out["from"] = DayToDate(r.fromDay);
  out["to"] = DayToDate(r.toDay);
  out["records"] = r.records;
  out["players"] = r.players;
  out["installs"] = r.installs;
  out["dailyActiveMean"] = r.dailyActiveMean;
  out["levelCount"] = r.levelCount;
  out["finishedGame"] = r.finishedGame;
  auto& days = out["days"] = ordered_json::array();
  for (const auto& d : r.days) {
    days.push_back({{"date", DayToDate(d.day)},
                    {"installs", d.installs},
                    {"active", d.active},
                    {"playSeconds", d.playSeconds},
                    {"playSecondsPerPlayer", d.playSecondsPerPlayer}});
  }
  auto& retention = out["retention"] = ordered_json::array();
  for (const auto& row : r.retention) {
    retention.push_back({{"installDate", DayToDate(row.day)},
                         {"installs", row.installs},
                         {"back1", row.back1},
                         {"back7", row.back7},
                         {"day1", opt(row.day1)},
                         {"day7", opt(row.day7)}});
  }
  auto& versions = out["versions"] = ordered_json::array();
  for (const auto& v : r.versions) versions.push_back({{"version", v.version}, {"players", v.players}});
  auto& levels = out["levels"] = ordered_json::array();
  for (const auto& l : r.levels) {
    levels.push_back({{"level", l.level},
                      {"started", l.started},
                      {"finished", l.finished},
                      {"medianSeconds", opt(l.medianSeconds)},
                      {"stopped", l.stopped}});
  }
  auto& events = out["events"] = ordered_json::array();
  for (const auto& e : r.events) {
    events.push_back({{"key", e.key}, {"count", e.count}, {"players", e.players}});
  }
  auto& ads = out["ads"] = ordered_json::array();
  for (const auto& a : r.ads) {
    ads.push_back({{"position", a.position},
                   {"asked", a.asked},
                   {"shown", a.shown},
                   {"finished", a.finished},
                   {"shownRate", opt(a.shownRate)},
                   {"finishedRate", opt(a.finishedRate)}});
  }
  const UserLevels& u = r.userLevels;
  auto& userLevels = out["userLevels"] = {{"players", u.players},
                                          {"winners", u.winners},
                                          {"starts", u.starts},
                                          {"wins", u.wins},
                                          {"secondsPlayed", u.secondsPlayed},
                                          {"mostPlayed", ordered_json::array()}};
  for (const auto& l : u.mostPlayed) {
    userLevels["mostPlayed"].push_back({{"name", l.name}, {"starts", l.starts}, {"wins", l.wins}});
  }
  // Record texts come from players' devices; invalid UTF-8 is replaced rather than refused.
  return out.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace pel::logserver
