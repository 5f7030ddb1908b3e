/*
 * Stands in for the device bridge: it completes the install the same way but sends events only to
 * the log.
 */
#include "sdk/core/VantuSDKStub.h"

#include "sdk/core/Log.h"

VantuSDKStub& VantuSDKStub::Instance() {
  // Held over both the test and the creation, so two simultaneous first calls cannot make two
  // instances.
  std::lock_guard<std::mutex> lock(lokcer);
  auto& held = *instance;
  if (!held) held = std::make_unique<VantuSDKStub>();
  return *held;
}

void VantuSDKStub::Install() {
  if (installed) return;
  installed = true;
  Log::D("VantuSDK[Stub] installed.");
  RaiseInitCallbackSoon();
}

void VantuSDKStub::SetDebug(bool isDebug) {
  // Set before the next line, so that line is logged with the switch already on.
  Log::Enabled = true;
  Log::D(std::string("[Stub] isDebug: ") + BoolText(isDebug));
}

void VantuSDKStub::TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) {
  Log::D("Trace Event: [" + eventName + "]: " + DataText(dataDict));
}

void VantuSDKStub::AdsEvent(const std::string& adsPos, AdEvent adsEvent) {
  Log::D("ADS Trace Event: [" + adsPos + "]: " + ToString(adsEvent));
}

void VantuSDKStub::ReportLevel(int level) { Log::D("[Stub] ReportLevel: " + std::to_string(level)); }
