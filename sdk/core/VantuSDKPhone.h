#pragma once
// The device bridge: completes the SDK's install and hands game and ad events to the analytics
// facade, logging each. Main thread only; needs a live Runtime.
#include <memory>

#include "engine/core/RuntimeStatic.h"
#include "sdk/core/BaseSdkWrapper.h"

class VantuSDKPhone : public BaseSdkWrapper {
 public:
  // The single instance, made on first use.
  static VantuSDKPhone& Instance();

  void Install() override;
  void SetDebug(bool isDebug) override;
  void TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) override;
  void AdsEvent(const std::string& adsPos, AdEvent adsEvent) override;
  void ReportLevel(int level) override;

 private:
  static inline pel::RuntimeStatic<std::unique_ptr<VantuSDKPhone>> instance;
};
