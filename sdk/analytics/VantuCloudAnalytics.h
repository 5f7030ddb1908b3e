#pragma once
// Adapter to the outside analytics SDK (kits/analytics): starts it with the Android channel's
// CloudAppKey and ChannelId, and records every game event by name, with its data as text
// attributes when it has any. Main thread only; needs a live Runtime.
#include <memory>
#include <string>

#include "engine/core/RuntimeStatic.h"
#include "sdk/analytics/BaseAnalyticsWrapper.h"
#include "sdk/core/VantuSDKConfig.h"

class VantuCloudAnalytics : public BaseAnalyticsWrapper {
 public:
  // The single instance, made on first use.
  static VantuCloudAnalytics& Instance();

  void Init() override;
  void TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) override;

 private:
  VantuSDKConfig* sdkConfig = nullptr;
  static inline pel::RuntimeStatic<std::unique_ptr<VantuCloudAnalytics>> instance;
};
