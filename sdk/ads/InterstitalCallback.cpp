/*
 * Turns the platform's interstitial events into play results, ad events and the adapter's loading
 * flag. Results go through Report to the adapter's OnAdPlayResult, which raises the facade's event
 * at once. A load ends in OnLoaded or OnLoadFail, which free the flag; closing the ad reports
 * success and starts the next load, so that one can be ready for the following request.
 */
#include "sdk/ads/InterstitalCallback.h"

#include "engine/core/Debug.h"
#include "sdk/ads/VantuAdMediation.h"

namespace {
VantuAdMediation& Adapter() { return VantuAdMediation::Instance(); }
// The source is the one ShowAd stored last, and it is passed on as it stands: an empty one stays
// empty here, while the ad events use InterstitialName and its default.
void Report(bool success, AdResult result) {
  VantuAdMediation& a = Adapter();
  a.OnAdPlayResult({success, result, AdType::Interstitial, a.interstitialSource});
}
std::string Failure(const std::string& placementId, int code, const std::string& message) {
  return placementId + "--code:" + std::to_string(code) + "--msg:" + message;
}
}  // namespace

void InterstitalCallback::OnLoaded(const std::string& placementId) {
  pel::Debug::Log("Developer callback onInterstitialAdLoad :" + placementId);
  Adapter().isInterstitalLoading = false;
}

void InterstitalCallback::OnLoadFail(const std::string& placementId, int code, const std::string& message) {
  pel::Debug::Log("Developer callback onInterstitialAdLoadFail :" + Failure(placementId, code, message));
  // The flag is freed before the report, which runs handlers at once: one that asks for an
  // interstitial from there can start a new load.
  Adapter().isInterstitalLoading = false;
  Report(false, AdResult::LoadFail);
}

void InterstitalCallback::OnClicked(const std::string& placementId, const std::string& info) {
  pel::Debug::Log("Developer callback onInterstitialAdClick :" + placementId + "->" + info);
}

void InterstitalCallback::OnClosed(const std::string& placementId, const std::string& info) {
  pel::Debug::Log("Developer callback onInterstitialAdClose :" + placementId + "->" + info);
  Report(true, AdResult::Closed);
  VantuAdMediation& a = Adapter();
  a.RequestInterstitial();
  VantuAdMediation::SendAdEvent(a.InterstitialName(), AdEvent::AdsSuccess);
}

void InterstitalCallback::OnVideoEnd(const std::string& placementId, const std::string& info) {
  pel::Debug::Log("Developer callback onInterstitialAdEndPlayingVideo :" + placementId + "->" + info);
  // success is false although the video ended; the report that carries true is the one from
  // OnClosed.
  Report(false, AdResult::Over);
}

void InterstitalCallback::OnVideoFail(const std::string& placementId, int code, const std::string& message) {
  pel::Debug::Log("Developer callback onInterstitialAdFailedToPlayVideo :" + Failure(placementId, code, message));
  Report(false, AdResult::PlayFail);
}

void InterstitalCallback::OnShow(const std::string& placementId, const std::string& info) {
  pel::Debug::Log("Developer callback onInterstitialAdShow :" + placementId + "->" + info);
  VantuAdMediation::SendAdEvent(Adapter().InterstitialName(), AdEvent::AdsShow);
}

void InterstitalCallback::OnVideoStart(const std::string& placementId, const std::string& info) {
  pel::Debug::Log("Developer callback onInterstitialAdStartPlayingVideo :" + placementId + "->" + info);
}

void InterstitalCallback::OnShowFail(const std::string& placementId) {
  pel::Debug::Log("Developer callback onInterstitialAdFailedToShow :" + placementId);
  Report(false, AdResult::PlayFail);
}
