/*
 * Exercises the SDK by hand: creating the component subscribes to two callbacks and starts the
 * SDK, and the button handlers then call the ad facade or the analytics. Results come back through
 * the subscribed callbacks, which only log. The two ids kept from Awake are what OnDestroy needs
 * to unsubscribe.
 */
#include "sdk/core/sample/Main.h"

#include "engine/core/Debug.h"
#include "sdk/ads/VantuAdSDK.h"
#include "sdk/analytics/PelmoraAnalytics.h"
#include "sdk/core/AdTypes.h"
#include "sdk/core/VantuSDK.h"

void Main::Reflect(pel::Fields<Main>& f) {
  f.Method("ShowRV", &Main::ShowRV)
      .Method("ShowInterstitial", &Main::ShowInterstitial)
      .Method("ShowBanner", &Main::ShowBanner)
      .Method("HideBanner", &Main::HideBanner)
      .Method("ShowNative", &Main::ShowNative)
      .Method("HideNative", &Main::HideNative)
      .Method("TraceEvent", &Main::TraceEvent)
      .Method("TraceServer", &Main::TraceServer);
}

void Main::Awake() {
  // Subscribed beside the game's own listeners, not in their place: the ads manager's reward
  // listener is what pays for a hint, and it must still hear after this scene was visited.
  initId_ = VantuSDK::OnInitCallback->Add([](const VantuAdSDK::SDKInitResult& r) { OnSdkInitCallback(r); });
  rewardId_ = VantuAdSDK::OnRewardVideoCallback->Add([](bool ok) { OnRewardVideoCallback(ok); });
  // Both listeners and the ad service's start function are in place before Init, so a result
  // raised while it runs finds them there.
  VantuSDK::SetServiceStart(VantuSDK::Service::Ads, &VantuAdSDK::Init);
  VantuSDK::Init();
}

void Main::OnDestroy() {
  // Removal goes by the ids Awake stored, so this scene's two listeners leave and those of the
  // game stay.
  VantuSDK::OnInitCallback->Remove(initId_);
  VantuAdSDK::OnRewardVideoCallback->Remove(rewardId_);
}

void Main::OnSdkInitCallback(const VantuAdSDK::SDKInitResult& result) {
  if (result.success) pel::Debug::Log("--- UID: " + result.uid);
  else pel::Debug::Log("--- SDK Install Fail ---");
}

void Main::OnRewardVideoCallback(bool getRewardSuccess) {
  pel::Debug::Log(getRewardSuccess ? "RV Play success! Send the gift!" : "RV Play Fail!");
}

void Main::ShowRV() { VantuAdSDK::ShowRV(TEST_RV_SOURCE); }
void Main::ShowInterstitial() { VantuAdSDK::ShowInterstitial(TEST_FV_SOURCE); }
void Main::ShowBanner() { VantuAdSDK::ShowBanner(BannerPositionType::PositionDown, TEST_BANNER_SOURCE); }
// Uses the same source name as ShowBanner, so both calls speak of the same banner.
void Main::HideBanner() { VantuAdSDK::HideBanner(TEST_BANNER_SOURCE); }
void Main::ShowNative() { VantuAdSDK::ShowNative(BannerPositionType::PositionDown, ""); }
void Main::HideNative() { VantuAdSDK::HideNative(""); }

void Main::TraceEvent() { VantuSDK::TraceEvent("EventTest", {}); }

void Main::TraceServer() { PelmoraAnalytics::Instance().SendServerTest(); }
