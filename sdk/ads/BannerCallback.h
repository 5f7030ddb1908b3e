/*
 * Declares the listener that RequestBanner in VantuAdMediation creates and registers before its
 * first banner load; it holds no state and writes its results to the adapter.
 */
#pragma once
// Banner callbacks of the mediation platform: the adapter's banner loading and loaded flags.
#include <string>

#include "kits/ads/AdNetworkListeners.h"

// One shared instance is held per Runtime in VantuAdMediation::bannerCallback, so loads after the
// first reuse it.
class BannerCallback : public adnet::BannerListener {
 public:
  void OnLoaded(const std::string& placementId) override;
  void OnLoadFail(const std::string& placementId, int code, const std::string& message) override;
  void OnAutoRefresh(const std::string& placementId, const std::string& info) override;
  void OnAutoRefreshFail(const std::string& placementId, int code, const std::string& message) override;
  void OnClicked(const std::string& placementId, const std::string& info) override;
  void OnClosed(const std::string& placementId) override;
  void OnCloseButtonTapped(const std::string& placementId, const std::string& info) override;
  void OnImpression(const std::string& placementId, const std::string& info) override;
};
