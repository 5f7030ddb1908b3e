/*
 * Plain forwarding: each call looks up a back end's single instance anew and hands its arguments
 * over at once, so nothing is queued or filtered and no check is made that Init came before an
 * event.
 */
#include "sdk/analytics/VantuAnalyticsSDK.h"

#include "sdk/analytics/PelmoraAnalytics.h"
#include "sdk/analytics/VantuCloudAnalytics.h"

void VantuAnalyticsSDK::Init() {
  PelmoraAnalytics::Instance().Init();
  VantuCloudAnalytics::Instance().Init();
}

void VantuAnalyticsSDK::TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) {
  PelmoraAnalytics::Instance().TraceEvent(eventName, dataDict);
  VantuCloudAnalytics::Instance().TraceEvent(eventName, dataDict);
}

void VantuAnalyticsSDK::AdsEvent(const std::string& adsPos, AdEvent adEvent) {
  PelmoraAnalytics::Instance().SendAdsLog(adsPos, adEvent);
}
