#pragma once
// The fixed compliance tip: a card over a dimmed screen, closed only by its accept button.
// The panel's object stays active; its own canvas and the mask are what show and hide.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

class AntiAddictionTipPanel : public pel::Component {
 public:
  pel::Handle<pel::GameObject> maskBg;  // authored: dimming background
  std::function<void()> acceptAction;

  static void Reflect(pel::Fields<AntiAddictionTipPanel>& f);

  // Blocks the game beneath and shows the tip; closeAction (may be empty) runs on accept.
  void OpenPanel(std::function<void()> closeAction);
  // Bound to the accept button: hides the tip, gives the game its input back, runs the action.
  void OnBtnAccept();
  bool isOpen() const;

  void Awake() override;
};
