/*
 * Takes the platform's banner events, logs each one and turns the two load outcomes into the
 * adapter's flags. A finished load sets the loaded flag that AutoShowBanner polls, and either
 * outcome frees the loading flag that RequestBanner tests. The other events change nothing in the
 * adapter.
 */
#include "sdk/ads/BannerCallback.h"

#include "engine/core/Debug.h"
#include "sdk/ads/VantuAdMediation.h"

namespace {
// Placement "p1" with code 5 and message "none" gives "p1--code:5--msg:none".
std::string Failure(const std::string& placementId, int code, const std::string& message) {
  return placementId + "--code:" + std::to_string(code) + "--msg:" + message;
}
}  // namespace

void BannerCallback::OnLoaded(const std::string& placementId) {
  pel::Debug::Log("Developer callback onAdLoad :" + placementId);
  VantuAdMediation& a = VantuAdMediation::Instance();
  a.isBannerLoading = false;
  a.isBannerLoaded = true;
}

// The loaded flag needs no reset here: RequestBanner cleared it before the load went out. Freeing
// the loading flag lets the next RequestBanner send a load again.
void BannerCallback::OnLoadFail(const std::string& placementId, int code, const std::string& message) {
  pel::Debug::Log("Developer callback onAdLoadFail : : " + Failure(placementId, code, message));
  VantuAdMediation::Instance().isBannerLoading = false;
}

void BannerCallback::OnAutoRefresh(const std::string& placementId, const std::string& info) {
  pel::Debug::Log("Developer callback onAdAutoRefresh :" + placementId + "->" + info);
}

void BannerCallback::OnAutoRefreshFail(const std::string& placementId, int code, const std::string& message) {
  pel::Debug::Log("Developer callback onAdAutoRefreshFail : " + Failure(placementId, code, message));
}

void BannerCallback::OnClicked(const std::string& placementId, const std::string& info) {
  pel::Debug::Log("Developer callback onAdClick :" + placementId + "->" + info);
}

void BannerCallback::OnClosed(const std::string& placementId) {
  pel::Debug::Log("Developer callback onAdClose :" + placementId);
}

void BannerCallback::OnCloseButtonTapped(const std::string& placementId, const std::string& info) {
  pel::Debug::Log("Developer callback onAdCloseButtonTapped :" + placementId + "->" + info);
}

void BannerCallback::OnImpression(const std::string& placementId, const std::string& info) {
  pel::Debug::Log("Developer callback onAdImpress :" + placementId + "->" + info);
}
