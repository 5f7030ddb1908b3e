#pragma once
// The monetization policy and the game's analytics vocabulary: when an interstitial may show
// (the odd/even level-pass rules, the home button rule and the global cool-down between ad
// videos), the traced event maps, the privacy consent flag and the SDK start from the menu.
// Every member is static; the time stamps are Unix seconds (0 = not set) and live for the run
// (one Runtime), thresholds come from PelmoraSetting. Main thread only; needs a live Runtime.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RuntimeStatic.h"
#include "monetization/AdLocation.h"
#include "monetization/ButtonType.h"
#include "monetization/TraceEvent.h"
#include "sdk/ads/AdTypes.h"

class Vendor {
 public:
  // An event's data: text keys to text values, in insertion order.
  using TraceData = std::vector<std::pair<std::string, std::string>>;

  // Preference key of the consent flag (1 = the privacy panel still has to be accepted).
  static constexpr const char* Privacy = "ISPRIVACY";

  // Checkpoint clock: the level's start, moved to the payout of a first-hint rewarded video.
  static inline pel::RuntimeStatic<std::int64_t> RecordCheckPointTime{0};
  // An interstitial / a rewarded video was asked for or watched in the current level.
  static inline pel::RuntimeStatic<bool> CheckPointFVHasShown{false};
  static inline pel::RuntimeStatic<bool> CheckPointRVHasShown{false};
  // Home clock: the last next-level or retry action; 0 after the home button.
  static inline pel::RuntimeStatic<std::int64_t> RecordDistanceLastNLTime{0};
  // The origin of GetTimeStamp: 1970-01-01 00:00:00 UTC.
  static constexpr std::chrono::sys_seconds unixEpoch{};
  static inline pel::RuntimeStatic<std::function<int()>> LevelIndexSource;

  // ---- tracing ----
  // Sends the member's name with dataDict, unchanged, to the SDK facade.
  static void TraceEvent(::TraceEvent eventKey, const TraceData& dataDict);
  // "button_click" with {"type": name of type}.
  static void ButtonOnClickEvnt(ButtonType type);
  // The traced "source" of an ad location ("" for Common, Title and unknown).
  static std::string GetTraceAdLocation(AdLocation location);
  static void TraceAdShow(AdType type, AdLocation source);
  // "adshow" with {"type", "source", "stageid" = LevelIndex (zero-based)}.
  static void TraceAdShow(const std::string& type, const std::string& source);
  // "adplay" with the same map as TraceAdShow.
  static void TraceAdPlay(const std::string& type, const std::string& source);
  // The current level index as the game's globals hold it (SetLevelIndexSource); 0 while the
  // game has not set a source.
  static int LevelIndex();
  // Where LevelIndex reads from: the game's globals pass a reader in when they start, so this
  // policy needs nothing of the game's own modules. Lives for the run.
  static void SetLevelIndexSource(std::function<int()> source);

  // ---- policy ----
  // Unix seconds of the wall clock (since unixEpoch), rounded, halves to even: the clock of
  // services/UnixClock.h that the timer service's stamps use too.
  static std::int64_t GetTimeStamp();
  static void StartStageTime();
  // Called at every level start: clears the level's ad state and restarts its checkpoint clock.
  static void ResetAdsConfig();
  static void StartDistanceLastNLTime();
  static void ResetNextLevelConfig();
  // When the current level was completed.
  static std::int64_t PassCheckPointTime();
  static void PassCheckPointTime(std::int64_t value);
  // Whether moving on to the next level may show an interstitial; isOddPass: the new level
  // index is odd.
  static bool CanShowPassFullVideo(bool isOddPass);
  // Whether the home button may show an interstitial.
  static bool CanShowHomeFullVideo();
  // The global cool-down between ad videos. A true answer restarts the cool-down, whether or
  // not an ad then shows.
  static bool IsPlayAdVideo();

  // ---- consent and start-up ----
  // True while the privacy panel has not been accepted ("ISPRIVACY", default 1).
  static bool IsPrivacy();
  static void IsPrivacy(bool value);
  // Set once the menu has shown the health notice in this run.
  static bool IsHealth();
  static void IsHealth(bool value);
  // Starts the ads and the compliance check; callBack runs once the player may play.
  static void InitSDK(std::function<void()> callBack);
  // Asks the compliance layer for its age-rating tip panel.
  static void OnAgePromptEvent();

 private:
  static inline pel::RuntimeStatic<std::int64_t> _passCheckPointTime{0};
  static inline pel::RuntimeStatic<std::int64_t> _PlayAdVideoTime{0};
  static inline pel::RuntimeStatic<bool> _isHealth{false};
};
