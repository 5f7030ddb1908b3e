/*
 * Declares the receiving side of the ad network: callers of AdNetwork hand it a shared_ptr to one
 * of these interfaces, and results come back through it because Load and Show return nothing.
 * Apart from the destructors every method is pure virtual, so an implementer must override them
 * all, with empty bodies where an event does not matter. The placement id in the ad callbacks
 * tells which request an event belongs to.
 */
#pragma once
// The callbacks of the stand-in ad network, one interface per ad kind. "info" is the network's
// description of the ad as JSON object text. Every callback arrives on the main thread, from
// the frame loop, never from inside the call that caused it.
#include <string>

namespace adnet {

class RewardVideoListener {
 public:
  virtual ~RewardVideoListener() = default;
  virtual void OnLoaded(const std::string& placementId) = 0;
  // The code is one of the kError constants in AdNetwork.h; a load asked for before Init, for
  // example, ends here with 1001.
  virtual void OnLoadFail(const std::string& placementId, int code, const std::string& message) = 0;
  virtual void OnPlayStart(const std::string& placementId, const std::string& info) = 0;
  virtual void OnPlayEnd(const std::string& placementId, const std::string& info) = 0;
  virtual void OnPlayFail(const std::string& placementId, int code, const std::string& message) = 0;
  // The reward flag comes in addition to OnReward, so a listener should pay out from one of the
  // two, or one video could pay twice.
  virtual void OnClosed(const std::string& placementId, bool isReward, const std::string& info) = 0;
  virtual void OnClicked(const std::string& placementId, const std::string& info) = 0;
  virtual void OnReward(const std::string& placementId, const std::string& info) = 0;
};

class InterstitialListener {
 public:
  virtual ~InterstitialListener() = default;
  virtual void OnLoaded(const std::string& placementId) = 0;
  virtual void OnLoadFail(const std::string& placementId, int code, const std::string& message) = 0;
  virtual void OnClicked(const std::string& placementId, const std::string& info) = 0;
  virtual void OnClosed(const std::string& placementId, const std::string& info) = 0;
  virtual void OnVideoEnd(const std::string& placementId, const std::string& info) = 0;
  virtual void OnVideoFail(const std::string& placementId, int code, const std::string& message) = 0;
  virtual void OnShow(const std::string& placementId, const std::string& info) = 0;
  virtual void OnVideoStart(const std::string& placementId, const std::string& info) = 0;
  // Unlike OnLoadFail and OnVideoFail this brings no code or message, so a listener has only the
  // placement to go by.
  virtual void OnShowFail(const std::string& placementId) = 0;
};

class BannerListener {
 public:
  virtual ~BannerListener() = default;
  virtual void OnLoaded(const std::string& placementId) = 0;
  virtual void OnLoadFail(const std::string& placementId, int code, const std::string& message) = 0;
  virtual void OnAutoRefresh(const std::string& placementId, const std::string& info) = 0;
  virtual void OnAutoRefreshFail(const std::string& placementId, int code, const std::string& message) = 0;
  virtual void OnClicked(const std::string& placementId, const std::string& info) = 0;
  virtual void OnClosed(const std::string& placementId) = 0;
  virtual void OnCloseButtonTapped(const std::string& placementId, const std::string& info) = 0;
  virtual void OnImpression(const std::string& placementId, const std::string& info) = 0;
};

// AdNetwork::Native has no show or readiness call, only SetListener and Load.
class NativeListener {
 public:
  virtual ~NativeListener() = default;
  virtual void OnLoaded(const std::string& placementId) = 0;
  virtual void OnLoadFail(const std::string& placementId, int code, const std::string& message) = 0;
  virtual void OnImpression(const std::string& placementId, const std::string& info) = 0;
  virtual void OnClicked(const std::string& placementId, const std::string& info) = 0;
  virtual void OnVideoStart(const std::string& placementId) = 0;
  virtual void OnVideoEnd(const std::string& placementId) = 0;
  virtual void OnVideoProgress(const std::string& placementId, int progress) = 0;
  virtual void OnCloseButtonClicked(const std::string& placementId, const std::string& info) = 0;
};

class LocationListener {
 public:
  virtual ~LocationListener() = default;
  // Gets kLocationUnknown (0), kLocationInEU (1) or kLocationOutsideEU (2); 0 is a possible
  // answer, so handle it as undecided.
  virtual void DidGetUserLocation(int locationCode) = 0;
};

}  // namespace adnet
