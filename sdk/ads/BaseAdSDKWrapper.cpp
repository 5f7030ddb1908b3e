#include "sdk/ads/BaseAdSDKWrapper.h"

#include "sdk/ads/VantuAdSDK.h"
#include "sdk/core/VantuSDK.h"

void BaseAdSDKWrapper::OnAdPlayResult(const AdPlayResult& result) {
  if (!VantuAdSDK::OnAdPlayResult->empty()) VantuAdSDK::OnAdPlayResult->Raise(result);
  if (result.type != AdType::RewardVideo || result.result != AdResult::Closed) return;
  const bool success = result.success;
  // On the SDK object, which carries the game's entry component too: a scene load in between
  // does not cancel it.
  VantuSDK::Delay(kRewardCallbackDelay, [success] {
    if (!VantuAdSDK::OnRewardVideoCallback->empty()) VantuAdSDK::OnRewardVideoCallback->Raise(success);
  });
}
