/*
 * Turns the ad network's rewarded-video events into play results and keeps a video requested for
 * the next time. Each result goes through Report to the VantuAdMediation adapter, which also holds
 * the loading flag and retry count used here. A failed load is retried after a delay up to a
 * limit, while a closed or failed play requests the next video at once. The reward is decided in
 * OnClosed, not in OnReward.
 */
#include "sdk/ads/RewardCallbackListener.h"

#include "engine/core/Debug.h"
#include "sdk/ads/VantuAdMediation.h"
#include "sdk/core/VantuSDK.h"

namespace {
VantuAdMediation& Adapter() { return VantuAdMediation::Instance(); }
// The source is read from the adapter at the time of the report, so a result carries whatever
// rewardSource holds at that moment.
void Report(bool success, AdResult result) {
  VantuAdMediation& a = Adapter();
  a.OnAdPlayResult({success, result, AdType::RewardVideo, a.rewardSource});
}
}  // namespace

void RewardCallbackListener::OnLoaded(const std::string& /*placementId*/) {
  pel::Debug::Log("Developer onRewardedVideoAdLoaded------");
  Adapter().isRewardVideoLoading = false;
  Adapter().rewardLoadRetries = 0;
}

void RewardCallbackListener::OnLoadFail(const std::string& /*placementId*/, int code, const std::string& message) {
  pel::Debug::Log("Developer onRewardedVideoAdLoadFail------:code" + std::to_string(code) + "--message:" + message);
  Report(false, AdResult::LoadFail);
  VantuAdMediation& adapter = Adapter();
  adapter.isRewardVideoLoading = false;
  // The count covers failures in a row, because OnLoaded sets it back to 0. Once the limit is
  // reached, no retry is scheduled here; the next request from this listener follows a closed or
  // failed play.
  if (adapter.rewardLoadRetries >= VantuAdMediation::kRewardLoadRetries) return;
  ++adapter.rewardLoadRetries;
  VantuSDK::Delay(VantuAdMediation::kRewardLoadRetrySeconds, [] { Adapter().RequestRewardVideo(); });
}

void RewardCallbackListener::OnPlayStart(const std::string& /*placementId*/, const std::string& info) {
  pel::Debug::Log("Developer onRewardedVideoAdPlayStart------->" + info);
  Report(false, AdResult::Play);
  VantuAdMediation::SendAdEvent(Adapter().RewardName(), AdEvent::AdsShow);
}

void RewardCallbackListener::OnPlayEnd(const std::string& /*placementId*/, const std::string& info) {
  pel::Debug::Log("Developer onRewardedVideoAdPlayEnd------->" + info);
}

void RewardCallbackListener::OnPlayFail(const std::string& /*placementId*/, int code, const std::string& message) {
  pel::Debug::Log("Developer onRewardedVideoAdPlayFail------code:" + std::to_string(code) + "---message:" + message);
  Report(false, AdResult::PlayFail);
  // Asked for after the report, so the failure is delivered before loading starts again.
  Adapter().RequestRewardVideo();
}

void RewardCallbackListener::OnClosed(const std::string& /*placementId*/, bool isReward, const std::string& info) {
  pel::Debug::Log(std::string("Developer onRewardedVideoAdPlayClosed------isReward:") + (isReward ? "True" : "False") +
                  "->" + info);
  // Only a video watched to its reward counts as a success: the hint it pays for is granted
  // from this report.
  Report(isReward, AdResult::Closed);
  Adapter().RequestRewardVideo();
}

void RewardCallbackListener::OnClicked(const std::string& /*placementId*/, const std::string& info) {
  pel::Debug::Log("Developer onRewardVideoAdPlayClicked------->" + info);
}

void RewardCallbackListener::OnReward(const std::string& /*placementId*/, const std::string& info) {
  pel::Debug::Log("Developer onReward------->" + info);
  // Success stays false although the reward was earned: Over neither ends the request in
  // AdsManager nor triggers the reward callback. Passing true here would not pay out; the isReward
  // of OnClosed does.
  Report(false, AdResult::Over);
  VantuAdMediation::SendAdEvent(Adapter().RewardName(), AdEvent::AdsSuccess);
}
