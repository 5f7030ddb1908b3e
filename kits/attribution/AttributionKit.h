#pragma once
// Stand-in for the install-attribution SDK: one single instance with one operation, Start.
// Like the real kind it attributes the install once per device: the first Start in a data
// folder records an "install" (with the app key and channel it was given), every later Start a
// "launch". Each is appended as one JSON line to <data folder>/kits/attribution/events.jsonl
// and recorded in the run's trace (kind "attribution_kit"). A second Start in the same run does
// nothing. Main thread only; needs a live Runtime (its data folder).
#include <string>

namespace pel::kits {

class AttributionKit {
 public:
  // The single instance of the current runtime.
  static AttributionKit& Instance();

  // Starts attribution under appKey and channelId.
  void Start(const std::string& appKey, const std::string& channelId);

  // The cache file of the current runtime's data folder.
  static std::string CacheFile();

 private:
  bool started_ = false;
};

}  // namespace pel::kits
