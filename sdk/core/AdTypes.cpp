/*
 * Turns the ad enums into fixed texts with switches that have no default label, so a compiler that
 * warns about unhandled enumerators can point out a newly added one. A value outside the enum,
 * possible through a cast, drops past the switch to the text of the zero member. The results are
 * string literals, so callers never free them.
 */
#include "sdk/core/AdTypes.h"

const char* ToString(AdResult value) {
  switch (value) {
    case AdResult::Unknown: return "Unknown";
    case AdResult::Play: return "Play";
    case AdResult::Error: return "Error";
    case AdResult::Over: return "Over";
    case AdResult::Cooldown: return "Cooldown";
    case AdResult::Closed: return "Closed";
    case AdResult::LoadFail: return "LoadFail";
    case AdResult::PlayFail: return "PlayFail";
    case AdResult::NoCached: return "NoCached";
    case AdResult::Others: return "Others";
  }
  return "Unknown";
}

const char* ToString(AdType value) {
  switch (value) {
    case AdType::Default: return "Default";
    case AdType::Banner: return "Banner";
    case AdType::Native: return "Native";
    case AdType::Interstitial: return "Interstitial";
    case AdType::FullVideo: return "FullVideo";
    case AdType::RewardVideo: return "RewardVideo";
  }
  return "Default";
}

const char* ToString(AdEvent value) {
  switch (value) {
    case AdEvent::AdsWake: return "AdsWake";
    case AdEvent::AdsShow: return "AdsShow";
    case AdEvent::AdsSuccess: return "AdsSuccess";
  }
  return "AdsWake";
}
