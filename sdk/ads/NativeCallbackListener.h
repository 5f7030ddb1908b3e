/*
 * Declares the listener that RequestNativeBanner creates and registers before its load; one
 * instance per Runtime stays in the adapter's static pointer.
 */
#pragma once
// Native ad callbacks of the mediation platform: logs, and the adapter's native flags on load.
#include <string>

#include "kits/ads/AdNetworkListeners.h"

// Has no data members, so the same instance can serve load after load.
class NativeCallbackListener : public adnet::NativeListener {
 public:
  void OnLoaded(const std::string& placementId) override;
  void OnLoadFail(const std::string& placementId, int code, const std::string& message) override;
  void OnImpression(const std::string& placementId, const std::string& info) override;
  void OnClicked(const std::string& placementId, const std::string& info) override;
  void OnVideoStart(const std::string& placementId) override;
  void OnVideoEnd(const std::string& placementId) override;
  void OnVideoProgress(const std::string& placementId, int progress) override;
  void OnCloseButtonClicked(const std::string& placementId, const std::string& info) override;
};
