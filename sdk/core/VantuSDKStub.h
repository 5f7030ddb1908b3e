#pragma once
// The stub bridge, for runs that want no analytics: it installs like the device bridge and only
// logs events. Main thread only; needs a live Runtime.
#include <memory>
#include <mutex>

#include "engine/core/RuntimeStatic.h"
#include "sdk/core/BaseSdkWrapper.h"

class VantuSDKStub : public BaseSdkWrapper {
 public:
  // The single instance, made on first use under lokcer.
  static VantuSDKStub& Instance();

  void Install() override;
  // Switches Log.Enabled on, whatever isDebug is; isDebugMode stays as it is.
  void SetDebug(bool isDebug) override;
  void TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) override;
  void AdsEvent(const std::string& adsPos, AdEvent adsEvent) override;
  void ReportLevel(int level) override;

 private:
  static inline std::mutex lokcer;
  static inline pel::RuntimeStatic<std::unique_ptr<VantuSDKStub>> instance;
};
