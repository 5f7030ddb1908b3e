#pragma once
// The one door through which the game asks for ads. Every request goes to the installed ad
// wrapper: the mediation adapter (VantuAdMediation), or the stub (VantuAdSDKStub) when the SDK
// configuration's "adWrapper" says "stub" (runs that want no ads at all). Play results come back
// through the wrapper as the events below. Main thread only; state lives in the current Runtime.
#include <string>

#include "engine/core/RuntimeStatic.h"
#include "sdk/ads/AdTypes.h"
#include "sdk/ads/BaseAdSDKWrapper.h"
#include "sdk/core/CallbackList.h"

class VantuAdSDK : public VantuAdSDKRecords {
 public:
  // Every play result the wrapper reports.
  static inline pel::RuntimeStatic<pel::CallbackList<const AdPlayResult&>> OnAdPlayResult;
  // The outcome of a closed rewarded video, 0.3 s after the close.
  static inline pel::RuntimeStatic<pel::CallbackList<bool>> OnRewardVideoCallback;

  static VantuAdSDK& Instance();
  // The installed wrapper; null when the configuration names no known wrapper.
  static BaseAdSDKWrapper* Wrapper();

  // Installs the wrapper; called once by the SDK start (VantuSDK::Init), last of the services.
  static void Init();
  static bool HasRVCache();
  static bool HasInterstitialCache();
  static void ShowRV(const std::string& source);
  static void ShowVideo(const std::string& source);
  static void ShowInterstitial(const std::string& source);
  static void ShowBanner(BannerPositionType positionType, const std::string& source);
  static void HideBanner(const std::string& source);
  static void ShowNative(BannerPositionType positionType, const std::string& source);
  static void HideNative(const std::string& source);

 private:
  static inline pel::RuntimeStatic<std::unique_ptr<VantuAdSDK>> _instance;
};
