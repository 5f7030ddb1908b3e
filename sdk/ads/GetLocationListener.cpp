#include "sdk/ads/GetLocationListener.h"

#include <string>

#include "engine/core/Debug.h"
#include "kits/ads/AdNetwork.h"

void GetLocationListener::DidGetUserLocation(int locationCode) {
  pel::Debug::Log("Developer callback didGetUserLocation(): " + std::to_string(locationCode));
  // The consent level is asked for so the platform applies it; the game does nothing with it.
  if (locationCode == adnet::kLocationInEU) (void)adnet::AdNetwork::GetGDPRDataLevel();
}
