/*
 * Routes the game's ad calls to whichever wrapper the SDK configuration selects. Each call asks
 * Wrapper for the target afresh, so no pointer is kept here, and show and hide calls pass the ad
 * kind along with the caller's source. With no known wrapper, readiness reads as false and show
 * and hide requests do nothing, though some log a line.
 */
#include "sdk/ads/VantuAdSDK.h"

#include <memory>

#include "engine/core/Debug.h"
#include "sdk/ads/VantuAdMediation.h"
#include "sdk/ads/VantuAdSDKStub.h"
#include "sdk/core/Log.h"
#include "sdk/core/VantuSDK.h"
#include "sdk/core/VantuSDKConfig.h"

VantuAdSDK& VantuAdSDK::Instance() {
  auto& held = *_instance;
  if (!held) held = std::make_unique<VantuAdSDK>();
  return *held;
}

BaseAdSDKWrapper* VantuAdSDK::Wrapper() {
  const VantuSDKConfig* config = VantuSDKConfig::Instance();
  // With no configuration the adapter is chosen; its Install then logs an error and returns
  // without starting the platform.
  const std::string kind = config ? config->adWrapper : std::string(VantuSDKConfig::kAdWrapperAdapter);
  if (kind == VantuSDKConfig::kAdWrapperStub) return &VantuAdSDKStub::Instance();
  if (kind == VantuSDKConfig::kAdWrapperAdapter) return &VantuAdMediation::Instance();
  // Wrapper runs on each ad call, so this flag limits the error to once per Runtime.
  static pel::RuntimeStatic<bool> reported{false};
  if (!*reported) {
    reported = true;
    pel::Debug::LogError("[Ad] VantuSDKConfig names the ad wrapper '" + kind + "'; known are 'adapter' and 'stub'");
  }
  return nullptr;
}

void VantuAdSDK::Init() {
  Instance();
  if (BaseAdSDKWrapper* w = Wrapper()) w->Install();
  else Log::D("<color=red>Install AD Wrapper failed.</color>");
}

bool VantuAdSDK::HasRVCache() {
  BaseAdSDKWrapper* w = Wrapper();
  return w && w->IsRewardVideoLoaded();
}

bool VantuAdSDK::HasInterstitialCache() {
  BaseAdSDKWrapper* w = Wrapper();
  return w && w->IsInterstitialLoaded();
}

void VantuAdSDK::ShowRV(const std::string& source) {
  if (BaseAdSDKWrapper* w = Wrapper()) w->ShowAd(AdType::RewardVideo, source);
}

// The mediation adapter ignores FullVideo, so with it this call sends no ad event and reports no
// play result.
void VantuAdSDK::ShowVideo(const std::string& source) {
  if (BaseAdSDKWrapper* w = Wrapper()) w->ShowAd(AdType::FullVideo, source);
  else Log::D("--- AD Wrapper is Null....");
}

void VantuAdSDK::ShowInterstitial(const std::string& source) {
  if (BaseAdSDKWrapper* w = Wrapper()) w->ShowAd(AdType::Interstitial, source);
  else Log::D("--- AD Wrapper is Null....");
}

void VantuAdSDK::ShowBanner(BannerPositionType positionType, const std::string& source) {
  if (BaseAdSDKWrapper* w = Wrapper()) w->ShowBanner(AdType::Banner, positionType, source);
}

void VantuAdSDK::HideBanner(const std::string& source) {
  if (BaseAdSDKWrapper* w = Wrapper()) w->HideBanner(AdType::Banner, source);
}

void VantuAdSDK::ShowNative(BannerPositionType positionType, const std::string& source) {
  if (BaseAdSDKWrapper* w = Wrapper()) w->ShowBanner(AdType::Native, positionType, source);
}

// The adapter's HideBanner returns at once for this kind, so nothing is hidden or reloaded there.
void VantuAdSDK::HideNative(const std::string& source) {
  if (BaseAdSDKWrapper* w = Wrapper()) w->HideBanner(AdType::Native, source);
}
