#pragma once
// The component on the SDK's persistent scene object. It relays the frame and the
// application's pause, focus and quit messages to its four slots (each called only when set)
// and does nothing else; the SDK facade wires the slots to its events.
#include <functional>

#include "engine/core/Component.h"

class SDKObject : public pel::Component {
 public:
  // Makes the scene object named VantuSDK::K_SDK_OBJECT_NAME, marks it to survive scene loads
  // and returns its new SDKObject. Needs a live Runtime.
  static SDKObject* Create();

  std::function<void()> OnUpdate;
  std::function<void(bool paused)> OnPause;
  std::function<void(bool focused)> OnFocus;
  std::function<void()> OnQuit;

  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;
};
