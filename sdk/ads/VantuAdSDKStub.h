#pragma once
// The ad wrapper for runs without ads: every operation only writes what it was asked through
// the SDK log; every readiness check answers true and no play result is ever reported.
#include <mutex>
#include <string>

#include "sdk/ads/BaseAdSDKWrapper.h"

class VantuAdSDKStub : public BaseAdSDKWrapper {
 public:
  // Made on first access (under locker); one per Runtime.
  static VantuAdSDKStub& Instance();

  void Install() override;
  void ShowAd(AdType type, const std::string& source) override;
  void ShowBanner(AdType type, BannerPositionType positionType, const std::string& source) override;
  void HideBanner(AdType type, const std::string& source) override;
  void OnAdPlayResult(const AdPlayResult& result) override;
  bool IsBannerLoaded() override { return true; }
  bool IsInterstitialLoaded() override { return true; }
  bool IsRewardVideoLoaded() override { return true; }
  bool ReportsPlayResults() const override { return false; }

 private:
  static std::mutex locker;
};
