#pragma once
// The full-screen loading panel shown while the compliance login runs: "加载中." with one to
// three dots, changing every second, replaced by the no-network text ten seconds after
// ShowPanel. Stays up until the flow hides it. When the service could not answer, ShowRetry
// puts the no-network text and a retry button up at once; the button shows the loading again
// and runs the retry. Texts follow the game's language (phrases AntiLoading1..3).
#include <functional>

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
  pel::Handle<pel::GameObject> retryBtn;   // authored: the retry button, shown by ShowRetry

  static void Reflect(pel::Fields<AntiNetworkPanel>& f);

  // Shows the panel and restarts the loading text.
  void ShowPanel();
  // Hides the panel; the loading text's routine carries on.
  void HidePanel();
  // Shows the panel with the no-network text and the retry button, which runs retry once.
  void ShowRetry(std::function<void()> retry);
  // Bound to the retry button.
  void OnBtnRetry();
  bool isOpen() const;
  bool retryShown() const;

  void Awake() override;

 private:
  pel::Routine CheckNetwork();
  pel::RoutineHandle checkNetwork_;
  std::function<void()> retry_;
};
