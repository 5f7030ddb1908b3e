#include "servers/logserver/Report.h"

#include <algorithm>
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
  if (toDay < fromDay) return report;

  const auto dayCount = static_cast<size_t>(toDay - fromDay + 1);
  report.days.resize(dayCount);
  for (size_t i = 0; i < dayCount; ++i) report.days[i].day = fromDay + static_cast<int64_t>(i);

  // The report reads the days' digests, made again first for the days that got records since.
  RefreshDigests(store, project);

  // Installs: a player installs on the day of their first record ever, which may lie before
  // the range; only installs inside it are counted.
  std::map<int64_t, std::vector<std::string>> cohorts;
  for (const auto& [uuid, day] : store.FirstDays(project, fromDay, toDay)) cohorts[day].push_back(uuid);
  const std::optional<int64_t> firstInstall = store.FirstDayOfAll(project);

  // Activity runs seven days past the range so the last cohorts' day-7 returns are seen.
  std::unordered_map<int64_t, std::vector<std::string>> activeOn;
  std::unordered_set<std::string> players;
  std::unordered_map<std::string, std::string> latestVersion;
  std::map<int64_t, std::unordered_set<std::string>> startedBy, finishedBy;
  std::map<int64_t, std::map<int64_t, int64_t>> finishTenths;
  std::unordered_map<std::string, int64_t> furthest;
  std::unordered_set<std::string> finishedTheGame;
  std::map<std::string, std::pair<int64_t, std::unordered_set<std::string>>> events;
  std::map<std::string, AdsRow> ads;
  const int64_t gameDone = static_cast<int64_t>(levelCount) + 1;

  for (const auto& [day, text] : store.Digests(project, fromDay, toDay + 7)) {
    DayDigest d = ParseDigest(day, text);
    if (day > toDay) {
      activeOn[day] = std::move(d.players);
      continue;
    }
    auto& figures = report.days[static_cast<size_t>(day - fromDay)];
    report.records += d.records;
    figures.playSeconds += d.playSeconds;
    figures.active = static_cast<int64_t>(d.players.size());
    for (const auto& u : d.players) players.insert(u);
    for (const auto& [who, version] : d.logins) latestVersion[d.players[who]] = version;
    for (const auto& [level, who] : d.started) {
      for (uint32_t w : who) {
        const std::string& u = d.players[w];
        // The game traces the start of the level after its last when the last is done.
        if (level == gameDone) {
          finishedTheGame.insert(u);
          continue;
        }
        startedBy[level].insert(u);
        auto& f = furthest[u];
        f = std::max(f, level);
      }
    }
    for (const auto& [level, who] : d.finished) {
      for (uint32_t w : who) finishedBy[level].insert(d.players[w]);
    }
    for (const auto& [level, h] : d.seconds) {
      auto& into = finishTenths[level];
      for (const auto& [tenths, count] : h) into[tenths] += count;
    }
    for (auto& [key, e] : d.events) {
      auto& into = events[key];
      into.first += e.first;
      for (uint32_t w : e.second) into.second.insert(d.players[w]);
    }
    for (const auto& [position, a] : d.ads) {
      auto& row = ads[position];
      row.asked += a[0];
      row.shown += a[1];
      row.finished += a[2];
    }
    activeOn[day] = std::move(d.players);
  }

  report.players = static_cast<int64_t>(players.size());
  report.finishedGame = static_cast<int64_t>(finishedTheGame.size());
  for (auto& d : report.days) {
    d.playSecondsPerPlayer = d.active > 0 ? static_cast<double>(d.playSeconds) / static_cast<double>(d.active) : 0.0;
  }
  // Days before the game's first install had no one who could play: they stay out of the mean.
  if (firstInstall) {
    double sum = 0;
    int64_t counted = 0;
    for (const auto& d : report.days) {
      if (d.day < *firstInstall) continue;
      sum += static_cast<double>(d.active);
      ++counted;
    }
    report.dailyActiveMean = counted > 0 ? sum / static_cast<double>(counted) : 0.0;
  }

  for (auto& [day, uuids] : cohorts) {
    auto& figures = report.days[static_cast<size_t>(day - fromDay)];
    figures.installs = static_cast<int64_t>(uuids.size());
    report.installs += figures.installs;
    RetentionRow row;
    row.day = day;
    row.installs = figures.installs;
    auto backOn = [&](int64_t later) {
      const auto it = activeOn.find(later);
      if (it == activeOn.end()) return int64_t{0};
      return static_cast<int64_t>(std::count_if(uuids.begin(), uuids.end(), [&](const auto& u) {
        return std::binary_search(it->second.begin(), it->second.end(), u);
      }));
    };
    row.back1 = backOn(day + 1);
    row.back7 = backOn(day + 7);
    if (day + 1 <= todayDay) row.day1 = Ratio(row.back1, row.installs);
    if (day + 7 <= todayDay) row.day7 = Ratio(row.back7, row.installs);
    report.retention.push_back(row);
  }

  std::map<std::string, int64_t> versions;
  for (const auto& [uuid, version] : latestVersion) ++versions[version];
  for (const auto& [version, count] : versions) report.versions.push_back({version, count});
  std::stable_sort(report.versions.begin(), report.versions.end(),
                   [](const auto& a, const auto& b) { return a.players > b.players; });

  std::map<int64_t, int64_t> stopped;
  for (const auto& [uuid, level] : furthest) {
    if (!finishedBy[level].count(uuid)) ++stopped[level];
  }
  std::set<int64_t> levels;
  for (const auto& [l, s] : startedBy) levels.insert(l);
  for (const auto& [l, s] : finishedBy) levels.insert(l);
  for (int64_t level : levels) {
    LevelRow row;
    row.level = level;
    row.started = static_cast<int64_t>(startedBy[level].size());
    row.finished = static_cast<int64_t>(finishedBy[level].size());
    row.stopped = stopped[level];
    // The median of the merged histograms: the middle time, or the mean of the two middle ones.
    const auto& h = finishTenths[level];
    int64_t n = 0;
    for (const auto& [tenths, count] : h) n += count;
    if (n > 0) {
      auto nth = [&](int64_t k) {
        for (const auto& [tenths, count] : h) {
          if (k < count) return static_cast<double>(tenths) / 10.0;
          k -= count;
        }
        return 0.0;
      };
      row.medianSeconds = n % 2 ? nth(n / 2) : (nth(n / 2 - 1) + nth(n / 2)) / 2.0;
    }
    report.levels.push_back(row);
  }

  for (const auto& [key, e] : events) {
    report.events.push_back({key, e.first, static_cast<int64_t>(e.second.size())});
  }
  for (auto& [position, row] : ads) {
    row.position = position;
    row.shownRate = Ratio(row.shown, row.asked);
    row.finishedRate = Ratio(row.finished, row.shown);
    report.ads.push_back(row);
  }
  return report;
}

std::string ReportToJson(const Report& r) {
  using nlohmann::ordered_json;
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
  // Record texts come from players' devices; invalid UTF-8 is replaced rather than refused.
  return out.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace pel::logserver
