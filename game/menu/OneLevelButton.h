#pragma once
// A level button of the menu. On start it finds its level from its position in the menu's
// button list, writes the level number on its labels and shows one of its three looks against
// the stored progress: child 0 completed (label on its child 2), child 1 locked, child 2 current
// (label on its child 1). The look is decided once. A locked button only gives its haptic.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace pel {
class Text;
}
class Globals;
class LevelManager;

class OneLevelButton : public pel::Component {
 public:
  pel::Handle<LevelManager> manager;  // found at start
  pel::Handle<Globals> globals;       // found at start
  int indexOfButton = 0;              // level index; kept when the button is not in the list
  pel::Handle<pel::GameObject> completedLevelGroup;
  pel::Handle<pel::GameObject> activeLevelGroup;
  pel::Handle<pel::GameObject> lockedLevelGroup;
  bool levelLocked = false;
  pel::Handle<pel::Text> levelNumberText01;  // number in the completed look
  pel::Handle<pel::Text> levelNumberText02;  // number in the current look

  static void Reflect(pel::Fields<OneLevelButton>& f);

  // Bound to the button: light haptic, then starts the level unless it is locked.
  void SelectThisLevel();

  void Start() override;
};
