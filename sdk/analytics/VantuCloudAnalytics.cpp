#include "sdk/analytics/VantuCloudAnalytics.h"

#include "kits/analytics/AnalyticsKit.h"
#include "sdk/core/Log.h"

VantuCloudAnalytics& VantuCloudAnalytics::Instance() {
  auto& held = *instance;
  if (!held) held = std::make_unique<VantuCloudAnalytics>();
  return *held;
}

void VantuCloudAnalytics::Init() {
  sdkConfig = VantuSDKConfig::Instance();
  const VantuChannelSetting* channel = sdkConfig ? sdkConfig->VantuChannelSetting() : nullptr;
  if (!channel) {
    // The configuration has already said why; the SDK starts with no key rather than not at all.
    Log::E("VantuCloudAnalytics: no Android channel settings; the analytics SDK starts without its key");
    pel::kits::AnalyticsKit::Start("", "");
    return;
  }
  pel::kits::AnalyticsKit::Start(channel->CloudAppKey, channel->ChannelId);
}

void VantuCloudAnalytics::TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) {
  if (dataDict.empty()) {
    pel::kits::AnalyticsKit::RecordEvent(eventName);
    return;
  }
  // The values are already in their text form (integers as decimal text).
  pel::kits::AnalyticsKit::RecordEvent(eventName, dataDict);
}
