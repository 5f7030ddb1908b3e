#pragma once
// What an ad wrapper offers the ad facade (VantuAdSDK): install, show an ad, show and hide a
// banner, readiness per kind, and the report of every play result, which raises the facade's
// events. Derived by the mediation adapter (VantuAdMediation) and the do-nothing stub
// (VantuAdSDKStub). Main thread only.
#include <string>

#include "sdk/ads/AdTypes.h"

class BaseAdSDKWrapper {
 public:
  virtual ~BaseAdSDKWrapper() = default;

  bool Installed() const { return installed; }

  virtual void Install() = 0;
  virtual void ShowAd(AdType type, const std::string& source) = 0;
  virtual void ShowBanner(AdType type, BannerPositionType positionType, const std::string& source) = 0;
  virtual void HideBanner(AdType type, const std::string& source) = 0;
  // Raises VantuAdSDK::OnAdPlayResult; a closed rewarded video also raises
  // VantuAdSDK::OnRewardVideoCallback with the close's success, 0.3 s of game time later.
  virtual void OnAdPlayResult(const AdPlayResult& result);
  virtual bool IsBannerLoaded() = 0;
  virtual bool IsInterstitialLoaded() = 0;
  virtual bool IsRewardVideoLoaded() = 0;
  // False for a wrapper that never reports play results (the stub): nobody may wait for one.
  virtual bool ReportsPlayResults() const { return true; }

  // Game seconds between a rewarded video's close and the reward callback.
  static constexpr float kRewardCallbackDelay = 0.3f;

 protected:
  bool installed = false;
};
