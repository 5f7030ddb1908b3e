/*
 * Records one start per runtime as a JSON line and a trace entry, and decides between install and
 * launch by whether the cache file already exists. The file is therefore both the log and the
 * memory of earlier runs: deleting it makes the next start an install again.
 */
#include "kits/attribution/AttributionKit.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"

namespace pel::kits {
namespace {
// Holds the kit as a runtime service, so started_ lives and ends with the runtime.
struct Holder final : RuntimeService {
  AttributionKit kit;
};
}  // namespace

AttributionKit& AttributionKit::Instance() { return Runtime::Current().Service<Holder>().kit; }

std::string AttributionKit::CacheFile() {
  Runtime* rt = Runtime::CurrentOrNull();
  if (!rt || rt->dataDir().empty()) return "";
  return (std::filesystem::path(rt->dataDir()) / "kits" / "attribution" / "events.jsonl").string();
}

void AttributionKit::Start(const std::string& appKey, const std::string& channelId) {
  if (started_) return;
  // Set before the write, so a failed write is not tried again in this runtime.
  started_ = true;
  const std::string file = CacheFile();
  std::error_code ec;
  // The install is the first start this device has seen.
  const bool first = file.empty() || !std::filesystem::exists(file, ec);
  const std::string op = first ? "install" : "launch";
  nlohmann::ordered_json line{{"op", op},
                              {"appKey", appKey},
                              {"channel", channelId},
                              {"time", static_cast<long long>(Time::WallClock())}};
  if (!file.empty()) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    if (!out) Debug::LogError("[AttributionKit] cannot write " + file);
  }
  Trace::Record({"attribution_kit", {{"op", op}, {"appKey", appKey}, {"channel", channelId}}});
}

}  // namespace pel::kits
