#pragma once
// Picks the main camera's zoom from the screen's shape on its first frame: tall screens
// (width / height below 0.5) see 6 units above and below the centre, others 5.5.
#include "engine/core/Component.h"

class CameraSize : public pel::Component {
 public:
  void Start() override;
};
