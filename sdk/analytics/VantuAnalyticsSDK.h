#pragma once
// The analytics facade: fans every game event out to the log server client and then the outside
// analytics adapter, and every ad event to the log server client alone. The back ends are fixed
// here; the facade holds no state. Main thread only; needs a live Runtime.
#include <string>

#include "sdk/core/AdTypes.h"
#include "sdk/core/VantuSDK.h"

class VantuAnalyticsSDK {
 public:
  // PelmoraAnalytics.Init, then VantuCloudAnalytics.Init.
  static void Init();
  // The same event, unchanged, to PelmoraAnalytics and then VantuCloudAnalytics.
  static void TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict);
  // The ad counters of the log server client; ad events never reach the outside analytics SDK.
  static void AdsEvent(const std::string& adsPos, AdEvent adEvent);
};
