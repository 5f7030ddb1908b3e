/*
 * Hands trace and ad events to VantuAnalyticsSDK before logging them, through one instance made on
 * first use.
 */
#include "sdk/core/VantuSDKPhone.h"

#include "sdk/analytics/PelmoraAnalytics.h"
#include "sdk/analytics/VantuAnalyticsSDK.h"
#include "sdk/core/Log.h"

VantuSDKPhone& VantuSDKPhone::Instance() {
  auto& held = *instance;
  if (!held) held = std::make_unique<VantuSDKPhone>();
  return *held;
}

void VantuSDKPhone::Install() {
  // A repeated call stops here, so the log line and the request for the init callback come once
  // per instance, however often setup runs.
  if (installed) return;
  installed = true;
  Log::D("[SDK] iOS call::[installed]");
  RaiseInitCallbackSoon();
}

void VantuSDKPhone::SetDebug(bool isDebug) {
  Log::D(std::string("Debug Mode: ") + BoolText(isDebug));
  isDebugMode = isDebug;
}

void VantuSDKPhone::TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) {
  VantuAnalyticsSDK::TraceEvent(eventName, dataDict);
  // Before the player's consent started the SDK, the event stays out of the log file too.
  Log::D("[SDK] phone Trace Event: [" + eventName + "]: " + DataText(dataDict),
         !PelmoraAnalytics::Instance().Started());
}

void VantuSDKPhone::AdsEvent(const std::string& adsPos, AdEvent adsEvent) {
  VantuAnalyticsSDK::AdsEvent(adsPos, adsEvent);
  Log::D("ADS Trace Event: [" + adsPos + "]: " + ToString(adsEvent));
}

// Levels are only logged here; unlike the two event methods, this one hands nothing to the
// analytics facade.
void VantuSDKPhone::ReportLevel(int level) { Log::D("[SDK] phone call::[ReportLevel]: " + std::to_string(level)); }
