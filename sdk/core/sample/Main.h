#pragma once
// The driver of the SDK test scene (--scene 20): on creation it listens to the SDK's init
// callback and the ad facade's reward callback (until it is destroyed) and starts the SDK; each of its handlers, bound
// to one of the scene's buttons, runs one ad or analytics operation. Its log lines go straight
// to the log, not through the SDK's Log.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "sdk/ads/VantuAdSDK.h"

class Main : public pel::Component {
 public:
  static constexpr const char* TEST_BANNER_SOURCE = "banner_source";
  static constexpr const char* TEST_FV_SOURCE = "fv_source";
  static constexpr const char* TEST_RV_SOURCE = "rv_source";

  void Awake() override;
  void OnDestroy() override;

  // Logs "--- UID: <uid>" on success, "--- SDK Install Fail ---" otherwise.
  static void OnSdkInitCallback(const VantuAdSDK::SDKInitResult& result);
  // Logs "RV Play success! Send the gift!" or "RV Play Fail!".
  static void OnRewardVideoCallback(bool getRewardSuccess);

  void ShowRV();
  void ShowInterstitial();
  void ShowBanner();
  void HideBanner();
  void ShowNative();
  void HideNative();
  // VantuSDK::TraceEvent("EventTest") with no data.
  void TraceEvent();
  // The log server's test record (PelmoraAnalytics::SendServerTest).
  void TraceServer();

  static void Reflect(pel::Fields<Main>& f);

 private:
  int initId_ = 0, rewardId_ = 0;
};
