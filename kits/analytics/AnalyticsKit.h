#pragma once
// Stand-in for the outside analytics SDK: the three operations the game's adapter calls. Like
// the real kind it caches what it is given on the device before upload: every call is appended
// as one JSON line to <data folder>/kits/analytics/events.jsonl (the lines of a frame together,
// at its end, or when the runtime ends) and recorded in the run's trace (kind "analytics_kit"). Events recorded before
// Start are kept under an empty app key, as an SDK that was never started would leave them unattributed. Main thread
// only; needs a live Runtime (its data folder).
#include <string>
#include <utility>
#include <vector>

namespace pel::kits {

class AnalyticsKit {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;

  // Later events are recorded under appKey and channelId.
  static void Start(const std::string& appKey, const std::string& channelId);
  // Records an event by name alone.
  static void RecordEvent(const std::string& eventName);
  // Records an event with its text attributes, in the order given.
  static void RecordEvent(const std::string& eventName, const Attributes& attributes);

  // The cache file of the current runtime's data folder.
  static std::string CacheFile();
};

}  // namespace pel::kits
