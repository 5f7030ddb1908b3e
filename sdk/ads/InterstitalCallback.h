/*
 * Declares the listener that RequestInterstitial creates once per Runtime and registers before the
 * first load; it keeps no state of its own and works through the adapter.
 */
#pragma once
// Interstitial callbacks of the mediation platform, for the mediation adapter.
#include <string>

#include "kits/ads/AdNetworkListeners.h"

class InterstitalCallback : public adnet::InterstitialListener {
 public:
  void OnLoaded(const std::string& placementId) override;
  void OnLoadFail(const std::string& placementId, int code, const std::string& message) override;
  void OnClicked(const std::string& placementId, const std::string& info) override;
  void OnClosed(const std::string& placementId, const std::string& info) override;
  void OnVideoEnd(const std::string& placementId, const std::string& info) override;
  void OnVideoFail(const std::string& placementId, int code, const std::string& message) override;
  void OnShow(const std::string& placementId, const std::string& info) override;
  void OnVideoStart(const std::string& placementId, const std::string& info) override;
  // Gets only the placement, without the code and message the other failures carry; it is reported
  // as PlayFail, just like OnVideoFail.
  void OnShowFail(const std::string& placementId) override;
};
