#pragma once
// Runs the menu scene: reads the stored progress ("game01") into the globals, shows the
// start-of-run panels (the health notice for 1.5 s on the first visit of a run, then the privacy
// consent until it has been accepted once, then the SDK start), and serves the menu's buttons:
// Play, the pages of level buttons, the settings panel with its music and sound switches and the
// review, privacy and terms links. Choosing a level loads the play scene. Later visits in the
// same run go straight to the falling blocks. Main thread only.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

class Globals;

class LevelManager : public pel::Component {
 public:
  // Preference key of the stored progress: levels completed in order.
  static constexpr const char* kProgressKey = "game01";

  std::vector<pel::Handle<pel::GameObject>> levelPanelsList;      // authored: pages of buttons
  std::vector<pel::Handle<pel::GameObject>> levelsButtons01List;  // authored: button i = level i
  pel::Handle<Globals> globals;                                   // found at creation
  pel::Handle<pel::GameObject> removeAdsButton;                   // authored, unused here
  pel::Handle<pel::GameObject> restrePurchasesButton;             // authored, unused here
  pel::Handle<pel::GameObject> settingPanel;                      // authored
  pel::Handle<pel::GameObject> scoreBtn;                          // authored: store review
  pel::Handle<pel::GameObject> isPlayMusic;                       // shown while music is off
  pel::Handle<pel::GameObject> isPlaySound;                       // shown while effects are off
  pel::Handle<pel::GameObject> _healthPanel;                      // authored
  pel::Handle<pel::GameObject> _privacyPanel;                     // authored, with Continue

  static void Reflect(pel::Fields<LevelManager>& f);

  // Bound to the menu's buttons. Page indices outside levelPanelsList are logged and ignored.
  void OpenLevelPanel(int index);
  // The level pages' button to the level editor (and My levels).
  void OpenLevelEditor();
  void CloseLevelPanel(int index);
  // Starts the level whose button is levelButton (every position it holds in the list).
  void SelectALevel(pel::GameObject* levelButton);
  // Play: the first level not yet completed, or the first level once all are.
  void PlayCurrentLevelGame01();
  void OpenSettingPanel(bool isActive);
  // Opens the accessibility panel (colour-safe mode, UI size, reduced motion).
  void OpenAccessPanel();
  void OpenScorePanel(bool isActive);
  void PrivacyOnClick();
  void ServiceOnClick();
  void MusicOnClick();
  void SoundOnClick();
  void OpenHealthPanel();
  void OpenPrivacyPanel();
  void Btn_ContinueClick();
  void Btn_PromptClick();

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void AntiAddictionCallback();
  // AntiAddictionCallback through a handle to this menu.
  std::function<void()> LoginCallback();
  pel::Routine DelayAction(float delay, std::function<void()> callback);
  pel::GameObject* Page(int index, const char* caller) const;

  bool hidPagesOnce_ = false;
};
