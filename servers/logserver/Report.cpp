#include "servers/logserver/Report.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "servers/logserver/Clock.h"
#include "servers/logserver/EventTable.h"

namespace pel::logserver {

namespace {

std::optional<int64_t> ParseInt(const std::string& text) {
  int64_t v = 0;
  const auto* end = text.data() + text.size();
  const auto res = std::from_chars(text.data(), end, v);
  if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
  return v;
}

std::optional<double> ParseSeconds(const std::string& text) {
  double v = 0;
  const auto* end = text.data() + text.size();
  const auto res = std::from_chars(text.data(), end, v);
  if (res.ec != std::errc() || res.ptr != end || !(v >= 0)) return std::nullopt;
  return v;
}

std::string TextMember(const nlohmann::json& doc, const char* name) {
  const auto it = doc.find(name);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t CountMember(const nlohmann::json& doc, const char* name) {
  const auto it = doc.find(name);
  return it != doc.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

std::optional<double> Ratio(int64_t part, int64_t whole) {
  if (whole <= 0) return std::nullopt;
  return static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

Report BuildReport(RecordStore& store, const std::string& project, int64_t fromDay, int64_t toDay, int64_t todayDay) {
  Report report;
  report.project = project;
  report.fromDay = fromDay;
  report.toDay = toDay;
  if (toDay < fromDay) return report;

  const auto dayCount = static_cast<size_t>(toDay - fromDay + 1);
  report.days.resize(dayCount);
  for (size_t i = 0; i < dayCount; ++i) report.days[i].day = fromDay + static_cast<int64_t>(i);

  // Installs: a player installs on the day of their first record ever, which may lie before
  // the range; only installs inside it are counted.
  std::map<int64_t, std::vector<std::string>> cohorts;
  for (const auto& [uuid, first] : store.FirstSeen(project, (toDay + 1) * kMillisPerDay)) {
    const int64_t day = DayOfMillis(first);
    if (day >= fromDay) cohorts[day].push_back(uuid);
  }

  // Activity runs seven days past the range so the last cohorts' day-7 returns are seen.
  std::unordered_map<int64_t, std::unordered_set<std::string>> activeOn;
  std::unordered_set<std::string> players;
  std::unordered_map<std::string, std::string> latestVersion;
  std::map<int64_t, std::unordered_set<std::string>> startedBy, finishedBy;
  std::map<int64_t, std::vector<double>> finishSeconds;
  std::unordered_map<std::string, int64_t> furthest;
  std::map<std::string, std::pair<int64_t, std::unordered_set<std::string>>> events;
  std::map<std::string, AdsRow> ads;

  store.ForEachInRange(project, fromDay * kMillisPerDay, (toDay + 8) * kMillisPerDay, [&](const StoredRecord& r) {
    const int64_t day = DayOfMillis(r.receivedAt);
    activeOn[day].insert(r.uuid);
    if (day > toDay) return;
    ++report.records;
    players.insert(r.uuid);
    const auto doc = nlohmann::json::parse(r.body, nullptr, false);
    if (!doc.is_object()) return;
    auto& figures = report.days[static_cast<size_t>(day - fromDay)];
    if (r.name == "playTime") {
      figures.playSeconds += CountMember(doc, "playTime");
    } else if (r.name == "login") {
      latestVersion[r.uuid] = TextMember(doc, "version");
    } else if (r.name == "ads") {
      auto& row = ads[TextMember(doc, "adsId")];
      row.asked += CountMember(doc, "wakeUp");
      row.shown += CountMember(doc, "wakeUpSucess");
      row.finished += CountMember(doc, "finish");
    } else if (r.name == "event") {
      const std::string key = TextMember(doc, "eventKey");
      const bool start = key == "start_stage", end = key == "end_stage";
      // Where the game puts each field, and what its levels count from, says the events table.
      std::optional<int64_t> level;
      if (start || end) {
        const EventTable& table = EventTable::Game();
        level = ParseInt(TextMember(doc, table.Slot(key, "stageid").c_str()));
        if (level) *level += 1 - table.LevelBase(key, "stageid").value_or(1);
      }
      if ((start || end) && level && *level >= 1) {
        if (start) {
          startedBy[*level].insert(r.uuid);
          auto& f = furthest[r.uuid];
          f = std::max(f, *level);
        } else {
          finishedBy[*level].insert(r.uuid);
          if (auto secs = ParseSeconds(TextMember(doc, EventTable::Game().Slot(key, "time").c_str()))) {
            finishSeconds[*level].push_back(*secs);
          }
        }
      } else {
        auto& e = events[key];
        ++e.first;
        e.second.insert(r.uuid);
      }
    }
  });

  report.players = static_cast<int64_t>(players.size());
  for (auto& d : report.days) {
    const auto it = activeOn.find(d.day);
    d.active = it == activeOn.end() ? 0 : static_cast<int64_t>(it->second.size());
    d.playSecondsPerPlayer = d.active > 0 ? static_cast<double>(d.playSeconds) / static_cast<double>(d.active) : 0.0;
  }

  for (const auto& [day, uuids] : cohorts) {
    auto& figures = report.days[static_cast<size_t>(day - fromDay)];
    figures.installs = static_cast<int64_t>(uuids.size());
    report.installs += figures.installs;
    RetentionRow row;
    row.day = day;
    row.installs = figures.installs;
    auto backOn = [&](int64_t later) {
      const auto it = activeOn.find(later);
      if (it == activeOn.end()) return int64_t{0};
      return static_cast<int64_t>(
          std::count_if(uuids.begin(), uuids.end(), [&](const auto& u) { return it->second.count(u) > 0; }));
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
    auto& secs = finishSeconds[level];
    if (!secs.empty()) {
      std::sort(secs.begin(), secs.end());
      const size_t n = secs.size();
      row.medianSeconds = n % 2 ? secs[n / 2] : (secs[n / 2 - 1] + secs[n / 2]) / 2.0;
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
