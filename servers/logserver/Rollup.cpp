#include "servers/logserver/Rollup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

#include "servers/logserver/Clock.h"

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
  if (res.ec != std::errc() || res.ptr != end || !(v >= 0) || !std::isfinite(v)) return std::nullopt;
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

void SortUnique(std::vector<uint32_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// One process refreshes a project's digests at a time; other reports wait for it and then
// find them fresh.
std::mutex& RefreshMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

DayDigest DigestDay(RecordStore& store, const std::string& project, int64_t day) {
  // Two passes over the day's records would read them twice: players get their places as they
  // come and are renumbered in sorted order at the end.
  DayDigest d;
  d.day = day;
  std::unordered_map<std::string, uint32_t> place;
  std::vector<std::string> byPlace;
  std::unordered_map<uint32_t, std::string> login;
  auto placeOf = [&](const std::string& uuid) {
    const auto [it, added] = place.emplace(uuid, static_cast<uint32_t>(byPlace.size()));
    if (added) byPlace.push_back(uuid);
    return it->second;
  };
  store.ForEachInRange(project, day * kMillisPerDay, (day + 1) * kMillisPerDay, [&](const StoredRecord& r) {
    ++d.records;
    const uint32_t who = placeOf(r.uuid);
    const auto doc = nlohmann::json::parse(r.body, nullptr, false);
    if (!doc.is_object()) return;
    if (r.name == "playTime") {
      d.playSeconds += CountMember(doc, "playTime");
    } else if (r.name == "login") {
      login[who] = TextMember(doc, "version");  // records come in time order: the last one stays
    } else if (r.name == "ads") {
      auto& row = d.ads[TextMember(doc, "adsId")];
      row[0] += CountMember(doc, "wakeUp");
      row[1] += CountMember(doc, "wakeUpSucess");
      row[2] += CountMember(doc, "finish");
    } else if (r.name == "event") {
      const std::string key = TextMember(doc, "eventKey");
      const bool start = key == "start_stage", end = key == "end_stage";
      // arg1 is the level, arg2 the seconds the level took.
      const auto level = ParseInt(TextMember(doc, "arg1"));
      if ((start || end) && level && *level >= 1) {
        if (start) {
          d.started[*level].push_back(who);
        } else {
          d.finished[*level].push_back(who);
          if (auto secs = ParseSeconds(TextMember(doc, "arg2"))) {
            ++d.seconds[*level][static_cast<int64_t>(std::llround(*secs * 10))];
          }
        }
      } else {
        auto& e = d.events[key];
        ++e.first;
        e.second.push_back(who);
      }
    }
  });
  // Sorted players, and every list renumbered to match.
  std::vector<uint32_t> order(byPlace.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return byPlace[a] < byPlace[b]; });
  std::vector<uint32_t> renumber(order.size());
  for (uint32_t i = 0; i < order.size(); ++i) renumber[order[i]] = i;
  d.players.reserve(order.size());
  for (uint32_t i : order) d.players.push_back(byPlace[i]);
  auto fix = [&](std::vector<uint32_t>& v) {
    for (auto& p : v) p = renumber[p];
    SortUnique(v);
  };
  for (auto& [level, v] : d.started) fix(v);
  for (auto& [level, v] : d.finished) fix(v);
  for (auto& [key, e] : d.events) fix(e.second);
  for (const auto& [who, version] : login) d.logins.emplace_back(renumber[who], version);
  std::sort(d.logins.begin(), d.logins.end());
  return d;
}

std::string SerializeDigest(const DayDigest& d) {
  using nlohmann::json;
  json out;
  out["r"] = d.records;
  out["p"] = d.playSeconds;
  out["u"] = d.players;
  json logins = json::array();
  for (const auto& [who, version] : d.logins) logins.push_back(json::array({who, version}));
  out["v"] = std::move(logins);
  json started = json::object(), finished = json::object(), seconds = json::object();
  for (const auto& [level, v] : d.started) started[std::to_string(level)] = v;
  for (const auto& [level, v] : d.finished) finished[std::to_string(level)] = v;
  for (const auto& [level, h] : d.seconds) {
    json pairs = json::array();
    for (const auto& [tenths, count] : h) pairs.push_back(json::array({tenths, count}));
    seconds[std::to_string(level)] = std::move(pairs);
  }
  out["s"] = std::move(started);
  out["f"] = std::move(finished);
  out["h"] = std::move(seconds);
  json events = json::object();
  for (const auto& [key, e] : d.events) events[key] = json::array({e.first, e.second});
  out["e"] = std::move(events);
  json ads = json::object();
  for (const auto& [pos, a] : d.ads) ads[pos] = a;
  out["a"] = std::move(ads);
  // Texts from players' devices: invalid UTF-8 is replaced, as in the report's JSON.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

DayDigest ParseDigest(int64_t day, const std::string& text) {
  DayDigest d;
  d.day = day;
  const auto in = nlohmann::json::parse(text, nullptr, false);
  if (!in.is_object()) throw StoreError("a day digest is damaged: " + DayToDate(day));
  d.records = in.value("r", int64_t{0});
  d.playSeconds = in.value("p", int64_t{0});
  d.players = in.at("u").get<std::vector<std::string>>();
  for (const auto& l : in.at("v")) d.logins.emplace_back(l.at(0).get<uint32_t>(), l.at(1).get<std::string>());
  for (const auto& [level, v] : in.at("s").items()) d.started[std::stoll(level)] = v.get<std::vector<uint32_t>>();
  for (const auto& [level, v] : in.at("f").items()) d.finished[std::stoll(level)] = v.get<std::vector<uint32_t>>();
  for (const auto& [level, pairs] : in.at("h").items()) {
    auto& h = d.seconds[std::stoll(level)];
    for (const auto& p : pairs) h[p.at(0).get<int64_t>()] = p.at(1).get<int64_t>();
  }
  for (const auto& [key, e] : in.at("e").items()) {
    d.events[key] = {e.at(0).get<int64_t>(), e.at(1).get<std::vector<uint32_t>>()};
  }
  for (const auto& [pos, a] : in.at("a").items()) d.ads[pos] = a.get<std::array<int64_t, 3>>();
  return d;
}

void RefreshDigests(RecordStore& store, const std::string& project) {
  std::lock_guard lock(RefreshMutex());
  std::unordered_map<int64_t, int64_t> made;
  for (const auto& [day, mark] : store.DigestMarks(project)) made[day] = mark;
  for (const auto& [day, mark] : store.DayMarks(project)) {
    const auto it = made.find(day);
    if (it != made.end() && it->second == mark) continue;
    // The mark is read before the records: a record that comes meanwhile raises it past the
    // one stored with the digest, and the day is made again next time.
    const DayDigest d = DigestDay(store, project, day);
    store.PutDigest(project, day, mark, SerializeDigest(d), d.players);
  }
}

}  // namespace pel::logserver
