/*
 * Decides when an interstitial may be asked for and turns game actions into traced events. The
 * show rules compare Unix-second stamps, set by level starts, passes and next-level actions, with
 * thresholds from PelmoraSetting. The ad trace helpers build one common map and end in TraceEvent,
 * which writes to the run's trace and the SDK. The consent flag is kept in the preferences, while
 * the stamps and the health flag last only for the run.
 */
#include "monetization/Vendor.h"

#include <cmath>
#include <string>
#include <utility>

#include "compliance/AntiAddictionSDK.h"
#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/platform/Prefs.h"
#include "monetization/AdsManager.h"
#include "sdk/core/VantuSDK.h"
#include "services/PelmoraSetting.h"
#include "services/UnixClock.h"

namespace {

const Pelmora::PelmoraSetting& Setting() { return Pelmora::PelmoraSetting::instance(); }

const char* TraceAdType(AdType type) {
  switch (type) {
    case AdType::Banner: return "banner";
    // Interstitial and FullVideo share one traced name, so the events do not tell them apart.
    case AdType::Interstitial:
    case AdType::FullVideo: return "fv";
    case AdType::RewardVideo: return "rv";
    default: return "common";
  }
}

Vendor::TraceData AdData(const std::string& type, const std::string& source) {
  return {{"type", type}, {"source", source}, {"stageid", std::to_string(Vendor::LevelIndex())}};
}

}  // namespace

// ---- tracing ----

void Vendor::TraceEvent(::TraceEvent eventKey, const TraceData& dataDict) {
  const char* name = ToString(eventKey);
  // The run's trace (the app's --trace file, tests) sees every game event as it leaves.
  pel::TraceRecord record{"event", {{"name", std::string(name)}}};
  for (const auto& [key, value] : dataDict) record.fields.emplace_back(key, value);
  pel::Trace::Record(std::move(record));
  VantuSDK::TraceEvent(name, dataDict);
}

void Vendor::ButtonOnClickEvnt(ButtonType type) { TraceEvent(::TraceEvent::button_click, {{"type", ToString(type)}}); }

std::string Vendor::GetTraceAdLocation(AdLocation location) {
  switch (location) {
    case AdLocation::Home: return "home";
    case AdLocation::Reset: return "reset";
    case AdLocation::NextLevel: return "nextlevel";
    case AdLocation::Hint1: return "hint1";
    case AdLocation::Hint2: return "hint2";
    case AdLocation::Common:
    case AdLocation::Title:
    case AdLocation::unknown: return "";
  }
  return "";
}

void Vendor::TraceAdShow(AdType type, AdLocation source) { TraceAdShow(TraceAdType(type), GetTraceAdLocation(source)); }

void Vendor::TraceAdShow(const std::string& type, const std::string& source) {
  TraceEvent(::TraceEvent::adshow, AdData(type, source));
}

void Vendor::TraceAdPlay(const std::string& type, const std::string& source) {
  TraceEvent(::TraceEvent::adplay, AdData(type, source));
}

int Vendor::LevelIndex() {
  const std::function<int()>& source = *LevelIndexSource;
  // Calling an empty std::function throws, so an unset source is answered with 0.
  return source ? source() : 0;
}

void Vendor::SetLevelIndexSource(std::function<int()> source) { LevelIndexSource = std::move(source); }

// ---- policy ----

std::int64_t Vendor::GetTimeStamp() { return RoundedSecondsSince(unixEpoch); }

void Vendor::StartStageTime() { RecordCheckPointTime = GetTimeStamp(); }

void Vendor::ResetAdsConfig() {
  RecordCheckPointTime = 0;
  CheckPointFVHasShown = false;
  CheckPointRVHasShown = false;
  // Replaces the 0 written above with the current time, so the checkpoint clock runs from this
  // call.
  StartStageTime();
}

void Vendor::StartDistanceLastNLTime() { RecordDistanceLastNLTime = GetTimeStamp(); }

void Vendor::ResetNextLevelConfig() { RecordDistanceLastNLTime = 0; }

std::int64_t Vendor::PassCheckPointTime() { return *_passCheckPointTime; }

void Vendor::PassCheckPointTime(std::int64_t value) { _passCheckPointTime = value; }

// An odd pass needs a level without any ad video so far and enough time since the checkpoint
// clock: with a clock of 1000 and a threshold of 60, a pass at 1060 is refused and one at 1061
// allowed. An even pass is free unless a rewarded video was marked in this level; then it must
// wait out the distance from that clock.
bool Vendor::CanShowPassFullVideo(bool isOddPass) {
  if (isOddPass) {
    if (*CheckPointFVHasShown || *CheckPointRVHasShown) return false;
    return PassCheckPointTime() > *RecordCheckPointTime + Setting().GetCurFVCheckPointTime();
  }
  if (!*CheckPointRVHasShown) return true;
  return PassCheckPointTime() > *RecordCheckPointTime + Setting().GetCurDistanceLastRVTime();
}

bool Vendor::CanShowHomeFullVideo() {
  pel::Debug::Log("是否点击Home" + std::to_string(*RecordDistanceLastNLTime));
  // 0 means no next-level or retry action is on record. Without this check the sum below would be
  // tiny against Unix time and the rule would pass.
  if (*RecordDistanceLastNLTime == 0) return false;
  return GetTimeStamp() > *RecordDistanceLastNLTime + Setting().GetCurDistanceLastFVTime();
}

bool Vendor::IsPlayAdVideo() {
  const std::int64_t now = GetTimeStamp();
  // With a cool-down of 30 and a grant at 1000, 1029 is refused and 1030 allowed. A refusal leaves
  // the stamp alone, so repeated asking does not lengthen the wait.
  if (now < *_PlayAdVideoTime + Setting().GetAdVideoCDTime()) return false;
  _PlayAdVideoTime = now;
  return true;
}

// ---- consent and start-up ----

bool Vendor::IsPrivacy() { return pel::Prefs::GetInt(Privacy, 1) == 1; }

void Vendor::IsPrivacy(bool value) { pel::Prefs::SetInt(Privacy, value ? 1 : 0); }

bool Vendor::IsHealth() { return *_isHealth; }

void Vendor::IsHealth(bool value) { _isHealth = value; }

void Vendor::InitSDK(std::function<void()> callBack) {
  // A repeated call returns early here while the manager exists, but the login check below still
  // runs with the new callback.
  AdsManager::Init();
  AntiAddictionSDK::Instance().CheckLoginAgent(std::move(callBack));
}

void Vendor::OnAgePromptEvent() { AntiAddictionSDK::Instance().ShowAntiTip(nullptr); }
