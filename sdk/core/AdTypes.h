#pragma once
// The shared ad vocabulary: what kind of ad, what became of a play, the events the log server
// counts, and the records that carry results back to the game.
#include <cstdint>
#include <string>

enum class AdResult : std::int32_t {
  Unknown = 0,
  Play = 1,
  Error = 2,
  Over = 3,
  Cooldown = 4,
  Closed = 5,
  LoadFail = 6,
  PlayFail = 7,
  NoCached = 8,
  Others = 999,
};

enum class AdType : std::int32_t {
  Default = 0,
  Banner = 1,
  Native = 2,
  Interstitial = 3,
  FullVideo = 4,
  RewardVideo = 5,
};

enum class AdEvent : std::int32_t {
  AdsWake = 0,
  AdsShow = 1,
  AdsSuccess = 2,
};

enum class BannerPositionType : std::int32_t {
  PositionTop = 0,
  PositionDown = 1,
};

// One report of an ad play; made fresh for each report.
struct AdPlayResult {
  bool success = false;
  AdResult result = AdResult::Unknown;
  AdType type = AdType::Default;
  std::string source;  // the placement name the game asked with
};

// The records nested in the ad facade (VantuAdSDK, sdk/ads). The SDK core raises them before
// an ad module exists, so they are declared here and the facade inherits them: the game names
// them VantuAdSDK::SDKInitResult.
struct VantuAdSDKRecords {
  // What the SDK start-up reports through the SDK's init callback.
  struct SDKInitResult {
    std::string uid;
    bool success = false;
    std::string error;
  };
};

// Member names as written, for logs and traced data.
const char* ToString(AdResult value);
const char* ToString(AdType value);
const char* ToString(AdEvent value);
