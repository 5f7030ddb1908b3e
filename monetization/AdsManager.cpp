/*
 * Connects the game's ad requests to the ad SDK and keeps the background music in step with
 * full-screen ads. A show call traces the request through Vendor, then asks VantuAdSDK; the
 * results come back through static callbacks that look the instance up again. Both full-screen
 * kinds go through AskFullScreen, which shares three flags with OnAdPlayResult to decide whether
 * the music has to stop and when it resumes. Init must run first, since it creates the instance
 * and subscribes the callbacks.
 */
#include "monetization/AdsManager.h"

#include <string>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/core/Screen.h"
#include "engine/platform/Prefs.h"
#include "monetization/Vendor.h"
#include "sdk/ads/VantuAdMediation.h"
#include "sdk/ads/VantuAdSDK.h"
#include "sdk/core/VantuSDK.h"
#include "sdk/core/VantuSDKConfig.h"
#include "services/PelmoraSetting.h"
#include "services/SoundManager.h"
#include "services/TimeManager.h"

namespace {

// The member name of a location: the placement name an ad is asked for under.
const char* LocationName(AdLocation location) {
  // These are placement names, separate from the traced sources of Vendor::GetTraceAdLocation:
  // Title is "Title" here but "" there.
  switch (location) {
    case AdLocation::Common: return "Common";
    case AdLocation::Home: return "Home";
    case AdLocation::Reset: return "Reset";
    case AdLocation::NextLevel: return "NextLevel";
    case AdLocation::Hint1: return "Hint1";
    case AdLocation::Hint2: return "Hint2";
    case AdLocation::Title: return "Title";
    case AdLocation::unknown: return "unknown";
  }
  return "unknown";
}

bool IsFullScreen(AdType type) { return type == AdType::Interstitial || type == AdType::RewardVideo; }

// A report that ends a full-screen request: the ad closed, or it could not be shown.
bool EndsRequest(AdResult result) {
  return result == AdResult::Closed || result == AdResult::PlayFail || result == AdResult::NoCached;
}

}  // namespace

AdsManager* AdsManager::instance() { return __instance->get(); }

void AdsManager::Init() {
  if (instance()) return;
  AdsManager* made = VantuSDK::Attach<AdsManager>();
  if (!made) return;
  // The instance and the three subscriptions are in place before VantuSDK::Init, so a result
  // raised during the start already finds its receiver.
  __instance = made;
  VantuSDK::OnInitCallback->Add(&AdsManager::OnSdkInitCallback);
  VantuAdSDK::OnRewardVideoCallback->Add(&AdsManager::OnRewardVideoCallback);
  VantuAdSDK::OnAdPlayResult->Add(&AdsManager::OnAdPlayResult);
  // The ad facade sits above the SDK core in the build: it is handed to the core's start, which
  // runs it last of the services.
  VantuSDK::SetServiceStart(VantuSDK::Service::Ads, &VantuAdSDK::Init);
  VantuSDK::Init();
  TimeManager* timers = TimeManager::instance();
  if (!timers) {
    pel::Debug::LogError("[Ad] the timer service is not running: the banner timer is not set");
    return;
  }
  bannerTime = timers->doOnce(Pelmora::PelmoraSetting::instance().GetCurChangeBannerTime(), [] {
    // Both checks run when the timer fires, not when it is set: the preference may have changed
    // and the manager may be gone by then.
    if (pel::Prefs::GetInt(kFirstShowBanner, 0) > 0)
      if (AdsManager* ads = instance()) ads->ShowBanner(AdLocation::Title);
  });
}

void AdsManager::OnDestroy() {
  if (instance() == this) __instance = nullptr;
}

int AdsManager::ExpectedBannerHeight() {
  if (!instance() || pel::Prefs::GetInt(kFirstShowBanner, 0) <= 0) return 0;
  // Only the mediation adapter shows banners; the editor stub logs the request.
  const VantuSDKConfig* config = VantuSDKConfig::Instance();
  if (config && config->adWrapper != VantuSDKConfig::kAdWrapperAdapter) return 0;
  return VantuAdMediation::BannerHeightFor(pel::Screen::width(), pel::Screen::height());
}

void AdsManager::ShowBanner(AdLocation location) {
  Vendor::TraceAdShow(AdType::Banner, location);
  VantuAdSDK::ShowBanner(BannerPositionType::PositionDown, "Title");
  pel::Debug::Log("<color=blue>[Ad] ShßowBanner</color>");
}

void AdsManager::HideBanner() { pel::Debug::Log("<color=blue>[Ad] HideBanner</color>"); }

void AdsManager::ShowInterstitial(std::function<void(bool)> onEnd, AdLocation location, bool forceShow) {
  // The order matters: IsPlayAdVideo restarts the cool-down when it answers true, so it must not
  // be asked when forceShow already refuses.
  if (!forceShow || !Vendor::IsPlayAdVideo()) {
    if (onEnd) onEnd(false);
    return;
  }
  onFullVideoCallBack = std::move(onEnd);
  Vendor::TraceAdShow(AdType::FullVideo, location);
  const std::string source = LocationName(location);
  // Capturing source by reference works because AskFullScreen runs the function before it returns;
  // an ask kept for later would need its own copy.
  AskFullScreen([&source] { VantuAdSDK::ShowInterstitial(source); });
  // Set by the request, whether or not an ad appears. It makes Vendor::CanShowPassFullVideo refuse
  // on odd passes until ResetAdsConfig clears it.
  Vendor::CheckPointFVHasShown = true;
  pel::Debug::Log("<color=blue>[Ad] ShowFullVideo</color>");
}

void AdsManager::ShowRewardVideo(std::function<void(bool)> onComplete, AdLocation location) {
  onCompleteRewardVideo = std::move(onComplete);
  Vendor::TraceAdShow(AdType::RewardVideo, location);
  const std::string source = LocationName(location);
  AskFullScreen([&source] { VantuAdSDK::ShowRV(source); });
  pel::Debug::Log("<color=blue>[Ad] ShowRewardVideo</color>");
}

bool AdsManager::HasRewardVideo() const { return VantuAdSDK::HasRVCache(); }

// A result can arrive inside ask() itself. If NoCached is reported there, OnAdPlayResult sees
// asking_ and only sets endedWhileAsking_, so the music is left alone. Without that flag the pause
// would come after the ending report, and this request would bring no further one to resume the
// music.
void AdsManager::AskFullScreen(const std::function<void()>& ask) {
  asking_ = true;
  endedWhileAsking_ = false;
  ask();
  asking_ = false;
  if (endedWhileAsking_) return;
  // A wrapper that reports no play result (ads off) shows nothing: the music plays on.
  if (BaseAdSDKWrapper* wrapper = VantuAdSDK::Wrapper(); !wrapper || !wrapper->ReportsPlayResults()) return;
  SoundManager::instance().PauseBgMusic();
  musicPausedForAd_ = true;
}

void AdsManager::OnAdPlayResult(const AdPlayResult& result) {
  AdsManager* self = instance();
  // Results such as LoadFail, Play and Over do not end a request, so a failed background load
  // cannot restart the music under a running ad.
  if (!self || !IsFullScreen(result.type) || !EndsRequest(result.result)) return;
  if (self->asking_) {
    self->endedWhileAsking_ = true;
    return;
  }
  // Only a pause made by AskFullScreen is undone, and once: a Closed that follows a PlayFail does
  // not start the music again.
  if (!self->musicPausedForAd_) return;
  self->musicPausedForAd_ = false;
  SoundManager::instance().PlayBgMusic();
}

void AdsManager::OnSdkInitCallback(const VantuAdSDK::SDKInitResult& result) {
  if (result.success) pel::Debug::Log("--- UID: " + result.uid);
  else pel::Debug::Log("--- SDK Install Fail ---");
}

void AdsManager::OnRewardVideoCallback(bool getRewardSuccess) {
  AdsManager* self = instance();
  const bool noCallback = !self || !self->onCompleteRewardVideo;
  // The text after CALLBACK is True when there is no callback to run.
  pel::Debug::Log(std::string("REWARDSUCCESS") + (getRewardSuccess ? "True" : "False") + "CALLBACK" +
                  (noCallback ? "True" : "False"));
  if (!noCallback) {
    // A copy: the callback may ask for the next video, which replaces the kept one.
    auto callback = self->onCompleteRewardVideo;
    callback(getRewardSuccess);
  }
}
