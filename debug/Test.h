#pragma once
// A bare test screen for the compliance flow: a line of text says whether the game is loading
// or running, and a cube turns once the compliance login let the player in.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"

namespace pel {
class Text;
}

class Test : public pel::Component {
 public:
  pel::Handle<pel::Text> gameTipTxt;     // authored
  pel::Handle<pel::GameObject> cubeObj;  // authored
  bool isRunning = false;

  void StartGame();

  static void Reflect(pel::Fields<Test>& f);
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  bool enabledOnce_ = false;
};
