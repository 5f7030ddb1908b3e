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
  } else {
    pel::kits::AnalyticsKit::Start(channel->CloudAppKey, channel->ChannelId);
  }
  started_ = true;
  auto early = std::move(early_);
  early_.clear();
  for (const auto& [name, data] : early) Record(name, data);
}

void VantuCloudAnalytics::TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) {
  if (!started_) {
    if (early_.size() >= MAX_EARLY_EVENTS) early_.pop_front();
    early_.emplace_back(eventName, dataDict);
    return;
  }
  Record(eventName, dataDict);
}

void VantuCloudAnalytics::Record(const std::string& eventName, const VantuSDK::TraceData& dataDict) {
  if (dataDict.empty()) {
    pel::kits::AnalyticsKit::RecordEvent(eventName);
    return;
  }
  // The values are already in their text form (integers as decimal text).
  pel::kits::AnalyticsKit::RecordEvent(eventName, dataDict);
}
