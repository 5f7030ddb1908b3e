#pragma once
// Adapter to the install-attribution SDK (kits/attribution): starts its single instance with the
// Android channel's AttributionAppKey and ChannelId. Main thread only; needs a live Runtime.
#include <memory>

#include "engine/core/RuntimeStatic.h"
#include "sdk/analytics/BaseTrackingWrapper.h"
#include "sdk/core/VantuSDKConfig.h"

class VantuAttributionTracking : public BaseTrackingWrapper {
 public:
  // The single instance, made on first use.
  static VantuAttributionTracking& Instance();

  void Init() override;

 private:
  VantuSDKConfig* sdkConfig = nullptr;
  static inline pel::RuntimeStatic<std::unique_ptr<VantuAttributionTracking>> instance;
};
