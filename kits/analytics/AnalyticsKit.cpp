#include "kits/analytics/AnalyticsKit.h"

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

// What Start was given in this runtime (a new runtime is a new process for the game).
struct Session final : RuntimeService {
  std::string appKey;
  std::string channelId;
  std::ofstream cache;  // opened at the first line, kept open for the run
  std::string cachePath;
};
Session& Current() { return Runtime::Current().Service<Session>(); }

void Append(ordered_json line, TraceRecord record) {
  line["time"] = static_cast<long long>(Time::WallClock());
  const std::string file = AnalyticsKit::CacheFile();
  if (!file.empty()) {
    Session& s = Current();
    if (!s.cache.is_open() || s.cachePath != file) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
      s.cache.close();
      s.cache.clear();
      s.cache.open(file, std::ios::app | std::ios::binary);
      s.cachePath = file;
    }
    s.cache << line.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
    s.cache.flush();
    if (!s.cache) {
      Debug::LogError("[AnalyticsKit] cannot write " + file);
      s.cache.close();  // opened again for the next line
    }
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
  ordered_json line{{"op", "start"}, {"appKey", appKey}, {"channel", channelId}};
  Append(std::move(line),
         {"analytics_kit", {{"op", std::string("start")}, {"appKey", appKey}, {"channel", channelId}}});
}

void AnalyticsKit::RecordEvent(const std::string& eventName) {
  const Session& s = Current();
  ordered_json line{{"op", "event"}, {"appKey", s.appKey}, {"channel", s.channelId}, {"name", eventName}};
  Append(std::move(line), {"analytics_kit", {{"op", std::string("event")}, {"name", eventName}}});
}

void AnalyticsKit::RecordEvent(const std::string& eventName, const Attributes& attributes) {
  const Session& s = Current();
  ordered_json attrs = ordered_json::object();
  for (const auto& [k, v] : attributes) attrs[k] = v;
  ordered_json line{
      {"op", "event"}, {"appKey", s.appKey}, {"channel", s.channelId}, {"name", eventName}, {"attributes", attrs}};
  TraceRecord record{"analytics_kit", {{"op", std::string("event")}, {"name", eventName}}};
  record.fields.emplace_back("attributes", attrs.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
  Append(std::move(line), std::move(record));
}

}  // namespace pel::kits
