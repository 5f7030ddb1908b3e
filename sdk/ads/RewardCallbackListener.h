#pragma once
// Rewarded video callbacks of the mediation platform: flags, play results, ad events and the
// next load of the mediation adapter (VantuAdMediation).
#include <string>

#include "kits/ads/AdNetworkListeners.h"

class RewardCallbackListener : public adnet::RewardVideoListener {
 public:
  void OnLoaded(const std::string& placementId) override;
  void OnLoadFail(const std::string& placementId, int code, const std::string& message) override;
  void OnPlayStart(const std::string& placementId, const std::string& info) override;
  void OnPlayEnd(const std::string& placementId, const std::string& info) override;
  void OnPlayFail(const std::string& placementId, int code, const std::string& message) override;
  // success is whether the reward was granted: a video closed before it ends pays nothing.
  void OnClosed(const std::string& placementId, bool isReward, const std::string& info) override;
  void OnClicked(const std::string& placementId, const std::string& info) override;
  void OnReward(const std::string& placementId, const std::string& info) override;
};
