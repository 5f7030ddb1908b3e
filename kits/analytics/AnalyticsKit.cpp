#include "kits/analytics/AnalyticsKit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"

namespace pel::kits {
namespace {
using nlohmann::ordered_json;

// What Start was given in this runtime (a new runtime is a new process for the game), and the
// lines not yet in the cache file: written together at the end of the frame (a burst of events
// is one write) and when the runtime ends.
struct Session final : FrameSystem {
  std::string appKey;
  std::string channelId;
  std::string file = AnalyticsKit::CacheFile();
  std::string lines;
  bool dirMade = false;

  ~Session() override { Write(); }
  int Order() const override { return 1000; }
  void EndOfFrame() override { Write(); }
  void Write() {
    if (lines.empty() || file.empty()) return;
    if (!dirMade) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
      dirMade = true;
    }
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << lines;
    out.flush();
    if (!out) Debug::LogError("[AnalyticsKit] cannot write " + file);
    lines.clear();
  }
};
Session& Current() { return Runtime::Current().Service<Session>(); }

// A JSON string. Plain ASCII, which the game's events are, is escaped here; anything else goes
// through the JSON writer, which also mends text that is not UTF-8.
std::string Quoted(const std::string& text) {
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return ordered_json(text).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char u[8];
          std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned>(c));
          out += u;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// An object's members "a":"b", ... in order; a repeated key keeps its first place and last value.
std::string Members(const std::vector<std::pair<std::string, std::string>>& members) {
  std::vector<std::pair<std::string, std::string>> unique;
  for (const auto& [k, v] : members) {
    // The key named, not captured: clang 14 (the browser build's) cannot capture a structured binding.
    auto it = std::find_if(unique.begin(), unique.end(), [&key = k](const auto& u) { return u.first == key; });
    if (it != unique.end()) it->second = v;
    else unique.emplace_back(k, v);
  }
  std::string out;
  for (const auto& [k, v] : unique) {
    if (!out.empty()) out += ',';
    out += Quoted(k);
    out += ':';
    out += Quoted(v);
  }
  return out;
}

// head is the line's members before its time, as JSON text.
void Append(const std::string& head, TraceRecord record) {
  Session& s = Current();
  if (!s.file.empty()) {
    s.lines += '{';
    s.lines += head;
    s.lines += ",\"time\":";
    s.lines += std::to_string(static_cast<long long>(Time::WallClock()));
    s.lines += "}\n";
  }
  Trace::Record(std::move(record));
}
}  // namespace

std::string AnalyticsKit::CacheFile() {
  Runtime* rt = Runtime::CurrentOrNull();
  if (!rt || rt->dataDir().empty()) return "";
  return (std::filesystem::path(rt->dataDir()) / "kits" / "analytics" / "events.jsonl").string();
}

void AnalyticsKit::Start(const std::string& appKey, const std::string& channelId) {
  Current().appKey = appKey;
  Current().channelId = channelId;
  Append(Members({{"op", "start"}, {"appKey", appKey}, {"channel", channelId}}),
         {"analytics_kit", {{"op", std::string("start")}, {"appKey", appKey}, {"channel", channelId}}});
}

void AnalyticsKit::RecordEvent(const std::string& eventName) {
  const Session& s = Current();
  Append(Members({{"op", "event"}, {"appKey", s.appKey}, {"channel", s.channelId}, {"name", eventName}}),
         {"analytics_kit", {{"op", std::string("event")}, {"name", eventName}}});
}

void AnalyticsKit::RecordEvent(const std::string& eventName, const Attributes& attributes) {
  const Session& s = Current();
  std::string attrs(1, '{');
  attrs.append(Members(attributes)).push_back('}');
  TraceRecord record{"analytics_kit", {{"op", std::string("event")}, {"name", eventName}}};
  record.fields.emplace_back("attributes", attrs);
  std::string head = Members({{"op", "event"}, {"appKey", s.appKey}, {"channel", s.channelId}, {"name", eventName}});
  head.append(",\"attributes\":").append(attrs);
  Append(head, std::move(record));
}

}  // namespace pel::kits
