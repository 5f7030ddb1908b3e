#pragma once
// The accessibility panel, one template (Prefabs/AccessPanel) in the menu and in the play
// scene, on a canvas of its own over the screen's: switches for the colour-safe mode and
// reduced motion, and the UI size (100, 125, 150 %). Each press stores the choice and applies
// it at once; the markers show what is in force. Open it with Show from any button.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"

class AccessPanel : public pel::Component {
 public:
  pel::Handle<pel::GameObject> panel;                   // authored: shown while open
  pel::Handle<pel::GameObject> colourSafeOn;            // authored: the switch's "on" face
  pel::Handle<pel::GameObject> reducedMotionOn;         // authored
  std::vector<pel::Handle<pel::GameObject>> sizeMarks;  // authored: one per size, in order

  static void Reflect(pel::Fields<AccessPanel>& f);

  // Opens (or closes) the panel of the running scene; false when the scene has none.
  static bool Show(bool open);

  void Open(bool open);
  void ToggleColourSafe();
  void ToggleReducedMotion();
  // 0, 1, 2: 100, 125, 150 %.
  void ChooseSize(int index);

  void Start() override;

 private:
  void Refresh();
};
