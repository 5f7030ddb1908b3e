#pragma once
// An install-attribution back end behind VantuTrackingSDK. Main thread only.
class BaseTrackingWrapper {
 public:
  virtual ~BaseTrackingWrapper() = default;
  // Starts the back end; called once, at SDK start.
  virtual void Init() = 0;
};
