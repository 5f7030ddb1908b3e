#pragma once
// The tracking facade: starts the install-attribution adapter. Main thread only.
class VantuTrackingSDK {
 public:
  // VantuAttributionTracking.Init.
  static void Init();
};
