#pragma once
// The user's location from the mediation platform; in the EU it asks for the consent level.
#include "kits/ads/AdNetworkListeners.h"

class GetLocationListener : public adnet::LocationListener {
 public:
  void DidGetUserLocation(int locationCode) override;
};
