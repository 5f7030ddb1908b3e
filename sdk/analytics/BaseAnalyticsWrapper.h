#pragma once
// An analytics back end behind VantuAnalyticsSDK. Main thread only.
#include <string>

#include "sdk/core/VantuSDK.h"

class BaseAnalyticsWrapper {
 public:
  virtual ~BaseAnalyticsWrapper() = default;
  // Starts the back end; called once, at SDK start.
  virtual void Init() = 0;
  // One game event; dataDict may be empty (no data). The back end neither keeps nor changes it.
  virtual void TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) = 0;
};
