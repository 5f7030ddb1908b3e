#pragma once
// Adapter to the outside analytics SDK (kits/analytics): starts it with the Android channel's
// CloudAppKey and ChannelId, and records every game event by name, with its data as text
// attributes when it has any. The outside SDK caches what it is given on the device, so events
// traced before Init (before the player's consent) are held in memory, at most
// MAX_EARLY_EVENTS of them (the oldest dropped first), and handed over right after its start.
// Main thread only; needs a live Runtime.
#include <deque>
#include <memory>
#include <string>

#include "engine/core/RuntimeStatic.h"
#include "sdk/analytics/BaseAnalyticsWrapper.h"
#include "sdk/core/VantuSDKConfig.h"

class VantuCloudAnalytics : public BaseAnalyticsWrapper {
 public:
  // The single instance, made on first use.
  static VantuCloudAnalytics& Instance();

  static constexpr std::size_t MAX_EARLY_EVENTS = 1000;

  void Init() override;
  void TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) override;

 private:
  void Record(const std::string& eventName, const VantuSDK::TraceData& dataDict);

  VantuSDKConfig* sdkConfig = nullptr;
  bool started_ = false;
  std::deque<std::pair<std::string, VantuSDK::TraceData>> early_;
  static inline pel::RuntimeStatic<std::unique_ptr<VantuCloudAnalytics>> instance;
};
