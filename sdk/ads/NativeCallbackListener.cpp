/*
 * Logs the platform's native ad events and, when a load succeeds, marks the native ad as loaded in
 * the adapter. That flag decides what a native ShowBanner request does: while it is false the
 * adapter requests a banner load, and once it is true the adapter shows the banner placement
 * instead.
 */
#include "sdk/ads/NativeCallbackListener.h"

#include "engine/core/Debug.h"
#include "sdk/ads/VantuAdMediation.h"

void NativeCallbackListener::OnLoaded(const std::string& placementId) {
  pel::Debug::Log("Developer onAdLoaded------:" + placementId);
  VantuAdMediation& a = VantuAdMediation::Instance();
  // Freed so that RequestNativeBanner, which returns early while it is set, can load again.
  a.isNativeBannerLoading = false;
  a.isNativeBannerLoaded = true;
}

void NativeCallbackListener::OnLoadFail(const std::string& placementId, int code, const std::string& message) {
  pel::Debug::Log("Developer onAdLoadFail------:" + placementId + "--code:" + std::to_string(code) +
                  "--msg:" + message);
}

void NativeCallbackListener::OnImpression(const std::string& placementId, const std::string& /*info*/) {
  pel::Debug::Log("Developer onAdImpressed------:" + placementId);
}

void NativeCallbackListener::OnClicked(const std::string& placementId, const std::string& /*info*/) {
  pel::Debug::Log("Developer onAdClicked------:" + placementId);
}

void NativeCallbackListener::OnVideoStart(const std::string& placementId) {
  pel::Debug::Log("Developer onAdVideoStart------:" + placementId);
}

void NativeCallbackListener::OnVideoEnd(const std::string& placementId) {
  pel::Debug::Log("Developer onAdVideoEnd------:" + placementId);
}

// The progress value is left out of the log, so repeated calls for one placement write the same
// line.
void NativeCallbackListener::OnVideoProgress(const std::string& placementId, int /*progress*/) {
  pel::Debug::Log("Developer onAdVideoProgress------:" + placementId);
}

void NativeCallbackListener::OnCloseButtonClicked(const std::string& placementId, const std::string& /*info*/) {
  pel::Debug::Log("Developer onAdCloseButtonClicked------:" + placementId);
}
