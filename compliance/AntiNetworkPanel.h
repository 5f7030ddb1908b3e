#pragma once
// The full-screen loading panel shown while the compliance login runs: "加载中." with one to
// three dots, changing every second, replaced by the no-network text ten seconds after
// ShowPanel. Stays up until the flow hides it.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

class AntiNetworkPanel : public pel::Component {
 public:
  pel::Handle<pel::GameObject> LoadTxt;    // authored: carries the loading text label
  pel::Handle<pel::GameObject> NetNotTxt;  // authored: the no-network text
  pel::Handle<pel::GameObject> maskBg;     // authored: opaque background

  static void Reflect(pel::Fields<AntiNetworkPanel>& f);

  // Shows the panel and restarts the loading text.
  void ShowPanel();
  // Hides the panel; the loading text's routine carries on.
  void HidePanel();
  bool isOpen() const;

  void Awake() override;

 private:
  pel::Routine CheckNetwork();
  pel::RoutineHandle checkNetwork_;
};
