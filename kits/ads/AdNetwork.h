#pragma once
// A stand-in for the ad mediation platform, with the operations a phone game uses: custom data,
// channel, debug logging, the user's location, consent level, start-up, and for each ad kind a
// listener, load, readiness and show (banner: show at an edge and hide).
//
// It behaves like the real kind. Loads complete or fail after their latency (fill rate and
// failure rates per the settings resource "Kits/AdNetwork", drawn from a random source seeded
// by the run's seed, so headless runs replay exactly). Every callback arrives on the main thread
// from the frame loop. A shown interstitial or rewarded video is used up and must be loaded
// again. It is a full-screen overlay above every scene ("AdOverlay": a house creative, a
// countdown, a close button "AdOverlay/Close" that appears after the configured time); a
// rewarded video grants its reward only when its countdown ends. While it is up the game beneath
// stands still (time scale 0) and gets no pointer or key input, and the app hears focus lost at
// the show and focus gained at the close, as under an ad activity on a phone. A shown banner is
// a strip ("AdBanner/Strip") at the chosen edge, as high as the size it was loaded with; it sets
// the screen insets, so canvases lay their buttons out clear of it.
//
// Network time is unscaled frame time: ads load and count down while the game stands still.
// Main thread only; state lives in the current Runtime.
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "kits/ads/AdNetworkListeners.h"

namespace adnet {

// Width and height of an ad; pixels says the numbers are pixels, not density-independent points.
struct SizeRecord {
  int width = 0;
  int height = 0;
  bool pixels = true;
};

using Extras = std::map<std::string, std::string>;
using ValueExtras = std::map<std::string, std::variant<std::string, int, SizeRecord>>;

// Extras keys and values.
inline constexpr const char* kBannerSizeKey = "banner_ad_size";
inline constexpr const char* kInlineAdaptiveWidthKey = "inline_adaptive_width";
inline constexpr const char* kInlineAdaptiveOrientationKey = "inline_adaptive_orientation";
inline constexpr const char* kOrientationPortrait = "portrait";
inline constexpr const char* kOrientationLandscape = "landscape";
inline constexpr const char* kNativeSizeKey = "native_ad_size";
// Banner positions.
inline constexpr const char* kPositionTop = "top";
inline constexpr const char* kPositionBottom = "bottom";
// Location codes: the user is in the EU, outside it, or the network cannot tell.
inline constexpr int kLocationUnknown = 0;
inline constexpr int kLocationInEU = 1;
inline constexpr int kLocationOutsideEU = 2;
// Object paths of the overlay's close button and of the banner strip.
inline constexpr const char* kCloseButtonPath = "AdOverlay/Close";
inline constexpr const char* kBannerStripPath = "AdBanner/Strip";
// Error codes of failure callbacks.
inline constexpr int kErrorNotInitialised = 1001;
inline constexpr int kErrorNoFill = 1002;
inline constexpr int kErrorNetwork = 1003;
inline constexpr int kErrorNotReady = 1004;
inline constexpr int kErrorPlayback = 1005;
inline constexpr int kErrorShow = 1006;

// What the network does, from "Kits/AdNetwork". Rates are 0..1, times in seconds.
struct AdNetworkSettings {
  float fillRateBanner = 1, fillRateInterstitial = 1, fillRateRewardVideo = 1, fillRateNative = 1;
  float loadLatencyMin = 0.5f, loadLatencyMax = 1.5f;
  float loadFailRate = 0, playFailRate = 0, showFailRate = 0;
  float interstitialSeconds = 5, interstitialCloseAfter = 3;
  float rewardVideoSeconds = 15, rewardVideoCloseAfter = 5;
  int locationCode = kLocationOutsideEU;
  int gdprDataLevel = 0;
};

class AdNetwork {
 public:
  // The settings in force (read from the resource at first use in a Runtime); tests may change
  // them before the loads they shape.
  static AdNetworkSettings& Settings();

  static void SetCustomData(const Extras& data);
  static void SetPlacementCustomData(const Extras& data, const std::string& placementId);
  static void SetChannel(const std::string& channel);
  static void SetSubChannel(const std::string& subChannel);
  static void SetDebugLog(bool on);
  // The listener hears the configured location code shortly after.
  static void GetUserLocation(std::shared_ptr<LocationListener> listener);
  static int GetGDPRDataLevel();
  // After this, loads can be asked for; a load asked for before fails with kErrorNotInitialised.
  static void Init(const std::string& appId, const std::string& appKey);

  struct RewardVideo {
    static void SetListener(std::shared_ptr<RewardVideoListener> listener);
    static void Load(const std::string& placementId, const Extras& extras);
    static bool IsReady(const std::string& placementId);
    static void Show(const std::string& placementId);
  };
  struct Interstitial {
    static void SetListener(std::shared_ptr<InterstitialListener> listener);
    static void Load(const std::string& placementId, const Extras& extras);
    static bool IsReady(const std::string& placementId);
    static void Show(const std::string& placementId);
  };
  struct Banner {
    static void SetListener(std::shared_ptr<BannerListener> listener);
    static void Load(const std::string& placementId, const ValueExtras& extras);
    // Shows the loaded banner at kPositionTop or kPositionBottom; nothing when none is loaded.
    static void Show(const std::string& placementId, const std::string& position);
    static void Hide(const std::string& placementId);
  };
  struct Native {
    static void SetListener(std::shared_ptr<NativeListener> listener);
    static void Load(const std::string& placementId, const ValueExtras& extras);
  };

  // The orientation value of the current screen, for kInlineAdaptiveOrientationKey.
  static const char* CurrentOrientation();

  // For tests and tools: is a full-screen ad up, how many seconds it has played, and the banner
  // strip's height in pixels (0 while none shows).
  static bool IsShowingFullScreen();
  static float FullScreenSeconds();
  static int BannerHeightPixels();
};

}  // namespace adnet
