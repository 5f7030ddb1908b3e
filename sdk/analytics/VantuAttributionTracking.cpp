/*
 * Starts the attribution kit from the SDK configuration, which is looked up anew at each Init. A
 * missing configuration and a missing channel record take the same path, a start with empty texts.
 */
#include "sdk/analytics/VantuAttributionTracking.h"

#include "kits/attribution/AttributionKit.h"
#include "sdk/core/Log.h"

VantuAttributionTracking& VantuAttributionTracking::Instance() {
  // held refers to the runtime's own slot, so the object made here is kept for later calls.
  auto& held = *instance;
  if (!held) held = std::make_unique<VantuAttributionTracking>();
  return *held;
}

void VantuAttributionTracking::Init() {
  sdkConfig = VantuSDKConfig::Instance();
  const VantuChannelSetting* channel = sdkConfig ? sdkConfig->VantuChannelSetting() : nullptr;
  if (!channel) {
    Log::E("VantuAttributionTracking: no Android channel settings; attribution starts without its key");
    pel::kits::AttributionKit::Instance().Start("", "");
    return;
  }
  pel::kits::AttributionKit::Instance().Start(channel->AttributionAppKey, channel->ChannelId);
}
