#pragma once
// The device ad wrapper: drives the ad mediation platform (kits/ads, the stand-in network). It
// configures and starts the platform, keeps one load in flight per ad kind, shows an ad only
// when the platform has one ready, remembers under which placement name ("source") each ad was
// asked for, and reports outcomes as play results (through OnAdPlayResult) and ad events. The
// platform's callbacks arrive at its five listener classes (RewardCallbackListener,
// InterstitalCallback, BannerCallback, NativeCallbackListener, GetLocationListener), which
// update the flags below. One per Runtime; main thread only.
#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "engine/core/RuntimeStatic.h"
#include "sdk/ads/BaseAdSDKWrapper.h"

class VantuSDKConfig;
struct VantuChannelSetting;
class RewardCallbackListener;
class InterstitalCallback;
class BannerCallback;
class NativeCallbackListener;

class VantuAdMediation : public BaseAdSDKWrapper {
 public:
  static VantuAdMediation& Instance();

  std::string bannerSource, nativeSource, interstitialSource, rewardSource;
  std::string bannerSourceDefault = "Banner_Default";
  std::string nativeSourceDefault = "Native_Default";
  std::string interstitialSourceDefault = "Interstitial_Default";
  std::string rewardSourceDefault = "Reward_Default";
  VantuSDKConfig* sdkConfig = nullptr;
  bool isBannerLoaded = false;
  bool isBannerLoading = false;
  bool isNativeBannerLoaded = false;
  bool isNativeBannerLoading = false;
  bool isInterstitalLoading = false;
  bool isRewardVideoLoading = false;
  // A failed rewarded video load is tried again kRewardLoadRetrySeconds later, at most
  // kRewardLoadRetries times in a row, so a hint is rarely asked for with none ready; a show
  // request that finds none starts the count afresh.
  static constexpr float kRewardLoadRetrySeconds = 3.0f;
  static constexpr int kRewardLoadRetries = 3;
  int rewardLoadRetries = 0;

  static inline pel::RuntimeStatic<std::shared_ptr<BannerCallback>> bannerCallback;
  static inline pel::RuntimeStatic<std::shared_ptr<NativeCallbackListener>> nativeCallbackListener;
  static inline pel::RuntimeStatic<std::shared_ptr<InterstitalCallback>> intersCallback;
  static inline pel::RuntimeStatic<std::shared_ptr<RewardCallbackListener>> rewardCallback;

  void Install() override;
  void ShowAd(AdType type, const std::string& source) override;
  void ShowBanner(AdType type, BannerPositionType positionType, const std::string& source) override;
  void HideBanner(AdType type, const std::string& source) override;
  bool IsBannerLoaded() override { return isBannerLoaded; }
  bool IsInterstitialLoaded() override;
  bool IsRewardVideoLoaded() override;

  // The name an ad kind is reported under: its source when set, else the kind's default.
  std::string RewardName() const { return rewardSource.empty() ? rewardSourceDefault : rewardSource; }
  std::string InterstitialName() const {
    return interstitialSource.empty() ? interstitialSourceDefault : interstitialSource;
  }
  std::string BannerName() const { return bannerSource.empty() ? bannerSourceDefault : bannerSource; }

  // Banner height in pixels for a screen: 15.6 % of its width, truncated, within 100..200. A
  // landscape screen (wider than high) caps that at kLandscapeBannerShare of its height: the
  // width-based height was made for portrait phones, where it takes 8 to 10 % of the rows, and
  // on a wide window it would take a quarter or more of them and shrink the level and its
  // buttons with it. 10 % is the largest share the formula gives a portrait phone.
  static int BannerHeightFor(int screenWidth, int screenHeight);
  static constexpr double kLandscapeBannerShare = 0.10;
  // Sends an ad event for the named placement to the analytics client.
  static void SendAdEvent(const std::string& name, AdEvent adEvent);

  // Used by the listeners.
  void RequestRewardVideo();
  void RequestInterstitial();
  void RequestBanner();

 private:
  pel::Routine AutoReload();
  pel::Routine AutoShowBanner(std::string position);
  void DisposeBanner();
  void RequestNativeBanner();
  // The Android channel record of sdkConfig; null (logged by the configuration) without one.
  const VantuChannelSetting* Channel() const;
};
