/*
 * Boils a project's stored records down to one digest per day and turns each digest to text and
 * back. RefreshDigests compares the store's day marks with those kept beside the digests; where
 * they differ it runs DigestDay, SerializeDigest and the store's PutDigest in turn. ParseDigest is
 * the way back. The lists of players in the text carry no labels, so writer and reader must go
 * through them in the same order, and a digest of another kDigestFormat is refused.
 */
#include "servers/logserver/Rollup.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

#include "servers/logserver/Clock.h"
#include "servers/logserver/EventTable.h"

namespace pel::logserver {

namespace {

// The whole text must be one number: "12" gives 12, while "", "12a", " 12" and a value too big for
// int64_t give nothing.
std::optional<int64_t> ParseInt(const std::string& text) {
  int64_t v = 0;
  const auto* end = text.data() + text.size();
  const auto res = std::from_chars(text.data(), end, v);
  if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
  return v;
}

// The test is written !(v >= 0) so that NaN fails it along with negatives; infinity passes it and
// is stopped by isfinite.
std::optional<double> ParseSeconds(const std::string& text) {
  double v = 0;
  const auto* end = text.data() + text.size();
  const auto res = std::from_chars(text.data(), end, v);
  if (res.ec != std::errc() || res.ptr != end || !(v >= 0) || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A member that is missing or is not a string reads as empty text, which ParseInt and ParseSeconds
// then turn down.
std::string TextMember(const nlohmann::json& doc, const char* name) {
  const auto it = doc.find(name);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Takes JSON integers only: 3 counts as 3, but "3" in quotes and 3.0 count as 0.
int64_t CountMember(const nlohmann::json& doc, const char* name) {
  const auto it = doc.find(name);
  return it != doc.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// A level's name as the digests keep it: a name is the player's text, and a year of long ones
// would make a report hold megabytes of names; past kUserLevelNameBytes it is cut, at a whole
// UTF-8 character, and marked with an ellipsis.
std::string ShortName(std::string name) {
  if (name.size() <= kUserLevelNameBytes) return name;
  // name[cut] is the first byte to go. If it continues a character, the cut moves back to that
  // character's first byte: with a three-byte character at bytes 79 to 81, the name is cut to 79
  // bytes. Long names that agree up to the cut become one entry in the digest.
  size_t cut = kUserLevelNameBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  name.resize(cut);
  return name + "\u2026";
}

// One process refreshes a project's digests at a time; other reports wait for it and then
// find them fresh.
std::mutex& RefreshMutex() {
  // One mutex serves all projects, and it holds back only the threads of this process. It also
  // guards the lastMade table in RefreshDigests.
  static std::mutex m;
  return m;
}

}  // namespace

DayDigest DigestDay(RecordStore& store, const std::string& project, int64_t day) {
  // Players get a place as they come; once the day is read, the store gives each its number.
  DayDigest d;
  d.day = day;
  std::unordered_map<std::string, uint32_t> place;
  std::vector<std::string> byPlace;
  std::unordered_map<uint32_t, std::string> login;
  std::map<int64_t, std::vector<uint32_t>> started, finished;
  std::map<std::string, std::pair<int64_t, std::vector<uint32_t>>> events;
  std::vector<uint32_t> userLevelPlayers, userLevelWinners;
  // A place is the player's index in byPlace, given out from 0 without gaps, so the same index
  // later finds the player's number.
  auto placeOf = [&](const std::string& uuid) {
    const auto [it, added] = place.emplace(uuid, static_cast<uint32_t>(byPlace.size()));
    if (added) byPlace.push_back(uuid);
    return it->second;
  };
  // The end of the range is left out: a record dated exactly at midnight belongs to the day that
  // begins then.
  store.ForEachInRange(project, day * kMillisPerDay, (day + 1) * kMillisPerDay, [&](const StoredRecord& r) {
    ++d.records;
    const uint32_t who = placeOf(r.uuid);
    // With exceptions off, a body that does not parse gives a value that is not an object. Its
    // record and its player have been counted by then; only the details are passed over.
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
      if (key == "user_level_start" || key == "user_level_end") {
        const EventTable& table = EventTable::Game();
        const bool won = key == "user_level_end";
        // The key in the map is the shortened name, and a new entry starts from zero starts and
        // zero wins.
        auto& named = d.userLevelNames[ShortName(TextMember(doc, table.Slot(key, "level").c_str()))];
        // Winners are listed here as well, so someone who started a level before midnight and won
        // it after still counts among this day's players.
        userLevelPlayers.push_back(who);
        if (won) {
          ++d.userLevelWins;
          ++named[1];
          userLevelWinners.push_back(who);
          // A win whose time cannot be read still counts as a win but adds nothing to the tenths.
          if (auto secs = ParseSeconds(TextMember(doc, table.Slot(key, "time").c_str()))) {
            d.userLevelTenths += static_cast<int64_t>(std::llround(*secs * 10));
          }
        } else {
          ++d.userLevelStarts;
          ++named[0];
        }
        // Leaves only this record's visit, which keeps these two keys out of the plain events
        // below.
        return;
      }
      // Where the game puts each field, and what its levels count from, says the events table.
      std::optional<int64_t> level;
      if (start || end) {
        const EventTable& table = EventTable::Game();
        level = ParseInt(TextMember(doc, table.Slot(key, "stageid").c_str()));
        // Brings levels to a count from 1: with a base of 0, level 4 becomes 5; with a base of 1,
        // or none in the table, it stays 4.
        if (level) *level += 1 - table.LevelBase(key, "stageid").value_or(1);
      }
      // A stage start or end whose level is missing, unreadable or below 1 goes to the other
      // branch and is counted as a plain event under its key.
      if ((start || end) && level && *level >= 1) {
        if (start) {
          started[*level].push_back(who);
        } else {
          finished[*level].push_back(who);
          if (auto secs = ParseSeconds(TextMember(doc, EventTable::Game().Slot(key, "time").c_str()))) {
            // Times are grouped by the nearest tenth: 12.34 s adds one to the entry 123.
            ++d.seconds[*level][static_cast<int64_t>(std::llround(*secs * 10))];
          }
        }
      } else {
        auto& e = events[key];
        ++e.first;
        e.second.push_back(who);
      }
    }
  });
  // The numbers are used by place, number[i] belonging to byPlace[i]. Asking once after the read
  // puts all the day's players in one call to the store.
  const std::vector<int64_t> number = store.PlayerIds(project, day, byPlace);
  // Turns places into a sorted list with each player once: places 0, 1, 0 with numbers 7 and 3
  // give 3, 7.
  auto numbered = [&](const std::vector<uint32_t>& places) {
    std::vector<int64_t> out;
    out.reserve(places.size());
    for (uint32_t p : places) out.push_back(number[p]);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  };
  // Each uuid has a single place, so there are no repeats to remove here, only an order to set.
  d.players = number;
  std::sort(d.players.begin(), d.players.end());
  for (const auto& [level, v] : started) d.started[level] = numbered(v);
  for (const auto& [level, v] : finished) d.finished[level] = numbered(v);
  for (const auto& [key, e] : events) d.events[key] = {e.first, numbered(e.second)};
  d.userLevelPlayers = numbered(userLevelPlayers);
  d.userLevelWinners = numbered(userLevelWinners);
  if (d.userLevelNames.size() > kUserLevelNames) {
    std::vector<std::pair<std::string, std::array<int64_t, 2>>> byStarts(d.userLevelNames.begin(),
                                                                         d.userLevelNames.end());
    // Starts and wins together decide which names stay. The map hands the names over in order and
    // the sort is stable, so ties at the limit fall to the earlier name. The day's totals were
    // summed apart and keep the dropped names' plays.
    std::stable_sort(byStarts.begin(), byStarts.end(), [](const auto& a, const auto& b) {
      return a.second[0] + a.second[1] > b.second[0] + b.second[1];
    });
    byStarts.resize(kUserLevelNames);
    d.userLevelNames = {byStarts.begin(), byStarts.end()};
  }
  // Each version text is stored once and logins refer to it by index. The walk is over an
  // unordered map, so the indexes follow no set order and mean something only within this digest.
  std::map<std::string, int32_t> versionIndex;
  for (const auto& [who, version] : login) {
    const auto [it, added] = versionIndex.emplace(version, static_cast<int32_t>(d.versions.size()));
    if (added) d.versions.push_back(version);
    d.logins.emplace_back(number[who], it->second);
  }
  std::sort(d.logins.begin(), d.logins.end());
  return d;
}

namespace {

// Writes each number as its difference from the one before: 3, 7, 12 becomes "3 4 5". An empty
// list still writes its newline, because the reader counts on one line per list.
void PutList(std::string& out, const std::vector<int64_t>& sorted) {
  int64_t last = 0;
  char buf[24];
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (i) out += ' ';
    const auto res = std::to_chars(buf, buf + sizeof buf, sorted[i] - last);
    out.append(buf, res.ptr);
    last = sorted[i];
  }
  out += '\n';
}

// Reads one line of differences from `at`, moving past it.
std::vector<int64_t> GetList(const std::string& text, size_t& at) {
  std::vector<int64_t> out;
  const char* p = text.data() + at;
  const char* end = text.data() + text.size();
  // The search for the newline bounds the list. When `at` is already at the end of the text
  // nothing is found, so a missing list is an error and not an empty one.
  const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  if (!eol) throw StoreError("a day digest is cut short");
  int64_t last = 0;
  while (p < eol) {
    int64_t v = 0;
    const auto res = std::from_chars(p, eol, v);
    if (res.ec != std::errc()) throw StoreError("a day digest is damaged");
    // Adding up undoes the differences: "3 4 5" gives 3, 7, 12.
    last += v;
    out.push_back(last);
    p = res.ptr;
    if (p < eol && *p == ' ') ++p;
  }
  at = static_cast<size_t>(eol - text.data()) + 1;
  return out;
}

}  // namespace

std::string SerializeDigest(const DayDigest& d) {
  using nlohmann::json;
  // The head names the lists that follow it, one a line, in this order: the players, the
  // logins' players, then per level the starts, per level the finishes, per event its players.
  json head;
  head["v"] = kDigestFormat;
  head["r"] = d.records;
  head["p"] = d.playSeconds;
  head["versions"] = d.versions;
  // Goes in the order of d.logins, as the list of login players below does; ParseDigest pairs the
  // two by position.
  json loginVersions = json::array();
  for (const auto& [who, version] : d.logins) loginVersions.push_back(version);
  head["loginVersions"] = std::move(loginVersions);
  json started = json::array(), finished = json::array(), seconds = json::object();
  for (const auto& [level, v] : d.started) started.push_back(level);
  for (const auto& [level, v] : d.finished) finished.push_back(level);
  for (const auto& [level, h] : d.seconds) {
    json pairs = json::array();
    for (const auto& [tenths, count] : h) pairs.push_back(json::array({tenths, count}));
    // JSON object keys are text, so the level is written as a string and ParseDigest turns it back
    // into a number.
    seconds[std::to_string(level)] = std::move(pairs);
  }
  head["s"] = std::move(started);
  head["f"] = std::move(finished);
  head["h"] = std::move(seconds);
  json events = json::array();
  for (const auto& [key, e] : d.events) events.push_back(json::array({key, e.first}));
  head["e"] = std::move(events);
  json ads = json::object();
  for (const auto& [pos, a] : d.ads) ads[pos] = a;
  head["a"] = std::move(ads);
  json names = json::array();
  for (const auto& [name, n] : d.userLevelNames) names.push_back(json::array({name, n[0], n[1]}));
  head["u"] = {{"s", d.userLevelStarts}, {"w", d.userLevelWins}, {"t", d.userLevelTenths}, {"n", std::move(names)}};
  // Texts from players' devices: invalid UTF-8 is replaced, as in the report's JSON.
  std::string out = head.dump(-1, ' ', false, json::error_handler_t::replace);
  // The dump is a single line, and line breaks inside texts are escaped, so the first newline in
  // the digest is the end of the head.
  out += '\n';
  PutList(out, d.players);
  std::vector<int64_t> loginPlayers;
  for (const auto& [who, version] : d.logins) loginPlayers.push_back(who);
  PutList(out, loginPlayers);
  for (const auto& [level, v] : d.started) PutList(out, v);
  for (const auto& [level, v] : d.finished) PutList(out, v);
  for (const auto& [key, e] : d.events) PutList(out, e.second);
  PutList(out, d.userLevelPlayers);
  PutList(out, d.userLevelWinners);
  return out;
}

// The day is not in the text, so the caller supplies it. `at` moves through the lists from one
// GetList call to the next; reading them in another order would give players to the wrong level or
// event without any error.
DayDigest ParseDigest(int64_t day, const std::string& text) {
  DayDigest d;
  d.day = day;
  const size_t headEnd = text.find('\n');
  if (headEnd == std::string::npos) throw StoreError("a day digest is damaged: " + DayToDate(day));
  const auto head = nlohmann::json::parse(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(headEnd), nullptr,
                                          false);
  if (!head.is_object()) throw StoreError("a day digest is damaged: " + DayToDate(day));
  // A digest of another format would read as zeros where its figures are missing.
  if (head.value("v", 1) != kDigestFormat) {
    // A head without "v" is taken for format 1.
    throw StoreError("the day digest of " + DayToDate(day) + " has format " + std::to_string(head.value("v", 1)) +
                     ", not " + std::to_string(kDigestFormat) + ": it was made by another version of the server");
  }
  size_t at = headEnd + 1;
  d.records = head.value("r", int64_t{0});
  d.playSeconds = head.value("p", int64_t{0});
  d.versions = head.at("versions").get<std::vector<std::string>>();
  d.players = GetList(text, at);
  const auto loginPlayers = GetList(text, at);
  const auto loginVersions = head.at("loginVersions").get<std::vector<int32_t>>();
  if (loginPlayers.size() != loginVersions.size()) throw StoreError("a day digest is damaged: " + DayToDate(day));
  for (size_t i = 0; i < loginPlayers.size(); ++i) d.logins.emplace_back(loginPlayers[i], loginVersions[i]);
  // The levels in the head say how many lists to read and whose each one is.
  for (const auto& level : head.at("s")) d.started[level.get<int64_t>()] = GetList(text, at);
  for (const auto& level : head.at("f")) d.finished[level.get<int64_t>()] = GetList(text, at);
  for (const auto& [level, pairs] : head.at("h").items()) {
    auto& h = d.seconds[std::stoll(level)];
    for (const auto& p : pairs) h[p.at(0).get<int64_t>()] = p.at(1).get<int64_t>();
  }
  for (const auto& e : head.at("e")) {
    d.events[e.at(0).get<std::string>()] = {e.at(1).get<int64_t>(), GetList(text, at)};
  }
  for (const auto& [pos, a] : head.at("a").items()) d.ads[pos] = a.get<std::array<int64_t, 3>>();
  const auto& user = head.at("u");
  d.userLevelStarts = user.at("s").get<int64_t>();
  d.userLevelWins = user.at("w").get<int64_t>();
  d.userLevelTenths = user.at("t").get<int64_t>();
  for (const auto& n : user.at("n")) {
    d.userLevelNames[n.at(0).get<std::string>()] = {n.at(1).get<int64_t>(), n.at(2).get<int64_t>()};
  }
  d.userLevelPlayers = GetList(text, at);
  d.userLevelWinners = GetList(text, at);
  return d;
}

void RefreshDigests(RecordStore& store, const std::string& project) {
  std::lock_guard lock(RefreshMutex());
  // A big day (today, under a heavy load) is made again at most once per ten times what making
  // it took, so its digest costs at most a tenth of one thread; reports see it that late.
  struct Made {
    std::chrono::steady_clock::time_point at;
    std::chrono::steady_clock::duration took;
  };
  // Kept in memory for the life of the process, so after a restart a stale day is made at once,
  // whatever it took before.
  static std::map<std::pair<std::string, int64_t>, Made> lastMade;
  const auto now = std::chrono::steady_clock::now();
  std::unordered_map<int64_t, int64_t> made;
  for (const auto& [day, mark] : store.DigestMarks(project)) made[day] = mark;
  for (const auto& [day, mark] : store.DayMarks(project)) {
    const auto it = made.find(day);
    // Equal marks mean that no record has come for the day since its digest was made.
    if (it != made.end() && it->second == mark) continue;
    const auto last = lastMade.find({project, day});
    // Only a day that already has a digest may wait; one without is made now. A day that took 200
    // ms is left alone for 2 s after it was finished, while one that took 50 ms or less is made
    // again whenever its mark has moved.
    if (it != made.end() && last != lastMade.end() && last->second.took > std::chrono::milliseconds(50) &&
        now - last->second.at < last->second.took * 10) {
      continue;
    }
    // The mark is read before the records: a record that comes meanwhile raises it past the
    // one stored with the digest, and the day is made again next time.
    const auto start = std::chrono::steady_clock::now();
    const DayDigest d = DigestDay(store, project, day);
    store.PutDigest(project, day, mark, SerializeDigest(d));
    const auto end = std::chrono::steady_clock::now();
    // The wait runs from the end of the work, not from its start.
    lastMade[{project, day}] = {end, end - start};
  }
}

}  // namespace pel::logserver
