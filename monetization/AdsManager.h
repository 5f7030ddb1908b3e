#pragma once
// The game's single entry point for ads. Init (once per run, after the privacy consent) starts
// the SDK and schedules the first banner; the show operations apply the global interstitial
// cool-down, trace "adshow", pause the background music while a full-screen ad is asked for and
// pass the request to the ad facade under the name of the asking location; the reward outcome
// of a rewarded video comes back to the callback of the last request. The music plays again
// when the full-screen ad closes or cannot be shown. Lives on the SDK's persistent object;
// main thread only.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/RuntimeStatic.h"
#include "monetization/AdLocation.h"
#include "sdk/ads/AdTypes.h"
#include "sdk/ads/VantuAdSDK.h"

class TimerHandler;

class AdsManager : public pel::Component {
 public:
  // Preference key: the first banner has been shown from the menu's Play (1), or not yet (0).
  static constexpr const char* kFirstShowBanner = "FirstShowBanner";

  // The one instance; null before Init.
  static AdsManager* instance();
  // Starts the SDK once per run; later calls do nothing.
  static void Init();

  static inline pel::RuntimeStatic<std::shared_ptr<TimerHandler>> bannerTime;
  // Completion callback of the last rewarded video request; kept after use.
  std::function<void(bool)> onCompleteRewardVideo;
  // End callback of the last interstitial asked for; nothing calls it.
  std::function<void(bool)> onFullVideoCallBack;

  // Rows of the bottom banner the game should keep free now: the height a banner loaded for
  // this screen has, once the ads have started and a banner has been asked for on this install
  // (it comes back on the banner timer of every run); else 0.
  static int ExpectedBannerHeight();

  // A banner at the bottom edge, placement "Title".
  void ShowBanner(AdLocation location);
  // Logs only: a shown banner stays.
  void HideBanner();
  // forceShow carries the checkpoint rule's answer. A refusal (forceShow false, or the
  // cool-down running) calls onEnd(false) at once; an interstitial asked for never calls it.
  void ShowInterstitial(std::function<void(bool)> onEnd, AdLocation location, bool forceShow);
  // onComplete hears, 0.3 s after the video closes, whether it was watched to its reward. No
  // cool-down applies; a video that cannot show never calls it.
  void ShowRewardVideo(std::function<void(bool)> onComplete, AdLocation location);
  // A rewarded video is loaded and could show now.
  bool HasRewardVideo() const;
  void ShowFeedVideo() {}
  void HideFeedVideo() {}

  void OnDestroy() override;

 private:
  static void OnSdkInitCallback(const VantuAdSDK::SDKInitResult& result);
  static void OnRewardVideoCallback(bool getRewardSuccess);
  static void OnAdPlayResult(const AdPlayResult& result);
  // Pauses the music for a full-screen request unless the request already ended while it was
  // being asked (an ad that was not ready reports so at once).
  void AskFullScreen(const std::function<void()>& ask);

  bool asking_ = false;
  bool endedWhileAsking_ = false;
  bool musicPausedForAd_ = false;

  static inline pel::RuntimeStatic<pel::Handle<AdsManager>> __instance;
};
