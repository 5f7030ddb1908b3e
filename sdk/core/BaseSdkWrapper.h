#pragma once
// The SDK facade's way to the platform: one bridge object, the device bridge (VantuSDKPhone) or
// the stub (VantuSDKStub), chosen by vantuBridge of the SDK configuration. Main thread only.
#include <string>

#include "sdk/core/AdTypes.h"
#include "sdk/core/VantuSDK.h"

class BaseSdkWrapper {
 public:
  virtual ~BaseSdkWrapper() = default;

  bool IsDebug() const { return isDebugMode; }

  // Completes the install once: raises VantuSDK::OnInitCallback 0.1 s later; a second call
  // does nothing.
  virtual void Install() = 0;
  virtual bool IsSdkInstalled() { return installed; }
  virtual void SetDebug(bool isDebug) = 0;
  virtual void TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) = 0;
  virtual void AdsEvent(const std::string& adsPos, AdEvent adsEvent) = 0;
  virtual void ReportLevel(int level) = 0;

  // The data text of a trace event for log lines: a JSON object of the same keys in the same
  // order with the values as texts; "{}" when there is no data.
  static std::string DataText(const VantuSDK::TraceData& dataDict);
  // "True" or "False".
  static const char* BoolText(bool value) { return value ? "True" : "False"; }

 protected:
  // Raises VantuSDK::OnInitCallback (when it has subscribers) 0.1 s from now.
  static void RaiseInitCallbackSoon();

  bool isDebugMode = false;
  bool installed = false;
};
