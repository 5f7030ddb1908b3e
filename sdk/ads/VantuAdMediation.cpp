/*
 * Starts the ad platform, loads its ads and shows them. Install configures the platform and starts
 * a routine that makes the first loads a second later; after that, shows that find nothing ready,
 * hidden banners and the listeners ask for more. The Request methods share one pattern: register
 * the listener on first use, drop the request while a load of that kind runs, else raise its
 * loading flag and load. Nothing here lowers those flags, which is the listeners' part.
 * Interstitials and rewarded videos are shown at once or reported as not cached, while a banner
 * show polls until one has loaded.
 */
#include "sdk/ads/VantuAdMediation.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/core/Screen.h"
#include "engine/core/Trace.h"
#include "kits/ads/AdNetwork.h"
#include "sdk/ads/BannerCallback.h"
#include "sdk/ads/GetLocationListener.h"
#include "sdk/ads/InterstitalCallback.h"
#include "sdk/ads/NativeCallbackListener.h"
#include "sdk/ads/RewardCallbackListener.h"
#include "sdk/analytics/VantuAnalyticsSDK.h"
#include "sdk/core/VantuSDK.h"
#include "sdk/core/VantuSDKConfig.h"

namespace {

pel::RuntimeStatic<std::unique_ptr<VantuAdMediation>> g_adapter;

// Number of times AutoShowBanner looks for a loaded banner before it gives up.
constexpr int kAutoShowBannerChecks = 30;

}  // namespace

// Creates the adapter on first access, held per Runtime.
VantuAdMediation& VantuAdMediation::Instance() {
  auto& held = *g_adapter;
  if (!held) held = std::make_unique<VantuAdMediation>();
  return *held;
}

// Null until Install has found a configuration, so callers must check it; the load and banner
// calls pass an empty unit id instead.
const VantuChannelSetting* VantuAdMediation::Channel() const {
  return sdkConfig ? sdkConfig->VantuChannelSetting() : nullptr;
}

// The landscape cap is applied after the clamp, so it may go below 100. Portrait 1080x1920 gives
// 168.48, cut to 168. Landscape 1920x1080 gives 299, clamped to 200, then capped to 108; 1280x720
// ends at 72. A square screen counts as portrait.
int VantuAdMediation::BannerHeightFor(int screenWidth, int screenHeight) {
  const int h = std::clamp(static_cast<int>(static_cast<double>(screenWidth) * 0.156), 100, 200);
  if (screenWidth <= screenHeight) return h;
  return std::min(h, static_cast<int>(static_cast<double>(screenHeight) * kLandscapeBannerShare));
}

void VantuAdMediation::SendAdEvent(const std::string& name, AdEvent adEvent) {
  // The run's trace sees every ad event as it leaves for the analytics client.
  pel::Trace::Record({"adevent", {{"name", name}, {"event", std::string(ToString(adEvent))}}});
  VantuAnalyticsSDK::AdsEvent(name, adEvent);
}

// Without a configuration it returns before installed is set and before any load is scheduled.
// Otherwise the custom data, channels and location listener are handed over before Init starts the
// platform.
void VantuAdMediation::Install() {
  sdkConfig = VantuSDKConfig::Instance();
  if (!sdkConfig) {
    pel::Debug::LogError("[Ad] no SDK configuration: the ad mediation is not started");
    return;
  }
  adnet::AdNetwork::SetCustomData({{"appstorecn_data", "ios_data"}});
  adnet::AdNetwork::SetPlacementCustomData({{"appstorecn_data_pl", "ios_data_pl"}}, sdkConfig->adCustomDataPlacementId);
  adnet::AdNetwork::SetChannel("appstorecn_channel");
  adnet::AdNetwork::SetSubChannel("appstorecn_subchannel");
  adnet::AdNetwork::SetDebugLog(true);
  adnet::AdNetwork::GetUserLocation(std::make_shared<GetLocationListener>());
  const VantuChannelSetting* channel = Channel();
  adnet::AdNetwork::Init(channel ? channel->AppId : "", channel ? channel->AppKey : "");
  installed = true;
  VantuSDK::StartRoutine(AutoReload());
}

// Runs once, not in a loop: it makes the first load of each of the three kinds. The adapter is
// looked up again after the wait.
pel::Routine VantuAdMediation::AutoReload() {
  co_await pel::WaitSeconds(1.0);
  VantuAdMediation& self = Instance();
  self.RequestBanner();
  self.RequestInterstitial();
  self.RequestRewardVideo();
}

void VantuAdMediation::RequestRewardVideo() {
  const VantuChannelSetting* channel = Channel();
  const std::string unit = channel ? channel->RewardVideoUnitId : "";
  if (!*rewardCallback) {
    rewardCallback = std::make_shared<RewardCallbackListener>();
    pel::Debug::Log("Developer init video....placementId:" + unit);
    adnet::AdNetwork::RewardVideo::SetListener(*rewardCallback);
  }
  if (isRewardVideoLoading) return;
  // Raised before Load, so that a callback arriving during the call would lower it afterwards and
  // not be overwritten.
  isRewardVideoLoading = true;
  adnet::AdNetwork::RewardVideo::Load(unit,
                                      {{"UserId", "default_user_id"}, {"UserExtraData", "default_user_extra_data"}});
}

void VantuAdMediation::RequestInterstitial() {
  const VantuChannelSetting* channel = Channel();
  if (!*intersCallback) {
    intersCallback = std::make_shared<InterstitalCallback>();
    adnet::AdNetwork::Interstitial::SetListener(*intersCallback);
  }
  if (isInterstitalLoading) return;
  isInterstitalLoading = true;
  adnet::AdNetwork::Interstitial::Load(channel ? channel->InterstitialUnitId : "",
                                       {{"UseRewardedVideoAsInterstitial", "0"}});
}

void VantuAdMediation::RequestBanner() {
  if (!*bannerCallback) {
    bannerCallback = std::make_shared<BannerCallback>();
    adnet::AdNetwork::Banner::SetListener(*bannerCallback);
  }
  // Cleared even when a load is already running, so a waiting AutoShowBanner holds back until the
  // flag is raised again.
  isBannerLoaded = false;
  if (isBannerLoading) return;
  const int width = pel::Screen::width();
  const int height = BannerHeightFor(width, pel::Screen::height());
  adnet::ValueExtras extras;
  extras[adnet::kBannerSizeKey] = adnet::SizeRecord{width, height, true};
  extras[adnet::kInlineAdaptiveWidthKey] = width;
  extras[adnet::kInlineAdaptiveOrientationKey] = std::string(adnet::AdNetwork::CurrentOrientation());
  isBannerLoading = true;
  const VantuChannelSetting* channel = Channel();
  adnet::AdNetwork::Banner::Load(channel ? channel->BannerUnitId : "", extras);
}

void VantuAdMediation::RequestNativeBanner() {
  if (!*nativeCallbackListener) {
    nativeCallbackListener = std::make_shared<NativeCallbackListener>();
    adnet::AdNetwork::Native::SetListener(*nativeCallbackListener);
  }
  if (isNativeBannerLoading) return;
  adnet::ValueExtras extras;
  extras[adnet::kNativeSizeKey] = adnet::SizeRecord{pel::Screen::width(), 100, true};
  isNativeBannerLoading = true;
  const VantuChannelSetting* channel = Channel();
  adnet::AdNetwork::Native::Load(channel ? channel->NativeUnitId : "", extras);
}

// Only hides the banner and leaves the flags alone; HideBanner follows it with RequestBanner,
// which clears isBannerLoaded.
void VantuAdMediation::DisposeBanner() {
  const VantuChannelSetting* channel = Channel();
  adnet::AdNetwork::Banner::Hide(channel ? channel->BannerUnitId : "");
}

bool VantuAdMediation::IsInterstitialLoaded() {
  const VantuChannelSetting* channel = Channel();
  return channel && adnet::AdNetwork::Interstitial::IsReady(channel->InterstitialUnitId);
}

bool VantuAdMediation::IsRewardVideoLoaded() {
  const VantuChannelSetting* channel = Channel();
  return channel && adnet::AdNetwork::RewardVideo::IsReady(channel->RewardVideoUnitId);
}

// Stores the source first, because the reported name is built from it, and sends AdsWake before
// the readiness check, so requests that find no ad are counted too. An empty source is reported
// under the default name in the event but stays empty in the play result.
void VantuAdMediation::ShowAd(AdType type, const std::string& source) {
  if (type == AdType::RewardVideo) {
    rewardSource = source;
    SendAdEvent(RewardName(), AdEvent::AdsWake);
    if (IsRewardVideoLoaded()) {
      // Channel() needs no null check here, since IsRewardVideoLoaded is false without a channel.
      adnet::AdNetwork::RewardVideo::Show(Channel()->RewardVideoUnitId);
    } else {
      OnAdPlayResult({false, AdResult::NoCached, AdType::RewardVideo, source});
      // The player is asking now, so the failed-load count starts again before the new load.
      rewardLoadRetries = 0;
      RequestRewardVideo();
    }
  } else if (type == AdType::Interstitial) {
    interstitialSource = source;
    SendAdEvent(InterstitialName(), AdEvent::AdsWake);
    if (IsInterstitialLoaded()) {
      adnet::AdNetwork::Interstitial::Show(Channel()->InterstitialUnitId);
    } else {
      OnAdPlayResult({false, AdResult::NoCached, AdType::Interstitial, source});
      RequestInterstitial();
    }
  }
  // Every other kind (FullVideo among them) is not offered by the mediation.
}

// A banner is not shown directly: the source is stored, AdsWake is sent and AutoShowBanner does
// the rest, so the caller gets no answer about whether one appeared.
void VantuAdMediation::ShowBanner(AdType type, BannerPositionType positionType, const std::string& source) {
  const std::string position = positionType == BannerPositionType::PositionDown ? adnet::kPositionBottom
                                                                                : adnet::kPositionTop;
  if (type == AdType::Native) {
    // Native ads are only partly there: the game never asks for them. Until a native ad has
    // loaded (nothing asks for one), a native show request only loads a fresh banner.
    nativeSource = source;
    if (!isNativeBannerLoaded) {
      RequestBanner();
    } else {
      const VantuChannelSetting* channel = Channel();
      adnet::AdNetwork::Banner::Show(channel ? channel->BannerUnitId : "", position);
    }
    return;
  }
  bannerSource = source;
  SendAdEvent(BannerName(), AdEvent::AdsWake);
  VantuSDK::StartRoutine(AutoShowBanner(position));
}

// Polls for a loaded banner 1 s after the request and then every 2 s. With 30 checks the last is
// at 1 + 29 * 2 = 59 s, and the routine ends at 61 s without showing anything. The position is
// taken by value because the routine outlives the call that started it.
pel::Routine VantuAdMediation::AutoShowBanner(std::string position) {
  bool shown = false;
  int count = 0;
  const int target = kAutoShowBannerChecks;
  co_await pel::WaitSeconds(1.0);
  for (;;) {
    if (shown || count >= target) co_return;
    VantuAdMediation& self = Instance();
    if (self.isBannerLoaded) {
      // The name is read now, not at the request, so a source set in the meantime is the one
      // reported.
      SendAdEvent(self.BannerName(), AdEvent::AdsShow);
      const VantuChannelSetting* channel = self.Channel();
      adnet::AdNetwork::Banner::Show(channel ? channel->BannerUnitId : "", position);
      shown = true;
      co_return;
    }
    co_await pel::WaitSeconds(2.0);
    ++count;
  }
}

// Hides the banner and loads the next one at once, so that a later show need not wait for a whole
// load. Native requests return early and leave the banner on screen.
void VantuAdMediation::HideBanner(AdType type, const std::string& /*source*/) {
  if (type == AdType::Native) return;
  DisposeBanner();
  RequestBanner();
}
