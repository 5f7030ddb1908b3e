/*
 * Drives the menu from scene load to level start. Awake binds the globals and enters a chain that
 * ends in BlockManager's Begin: health notice, consent panel if still pending, SDK start, login
 * callback. When the notice was already shown, the chain is skipped and Begin runs at once.
 * Handlers that start a level pass an index to LevelStart, which takes over from there. The notice
 * and consent flags are read and set through Vendor and the sound switches through SoundManager,
 * so the panels are drawn from those states and not from copies kept here.
 */
#include "game/menu/LevelManager.h"

#include <string>
#include <utility>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Prefs.h"
#include "game/flow/AccessPanel.h"
#include "game/flow/AccessSettings.h"
#include "game/flow/Globals.h"
#include "game/flow/LevelStart.h"
#include "game/shapes/BlockManager.h"
#include "monetization/AdsManager.h"
#include "monetization/Vendor.h"
#include "sdk/core/VantuSDK.h"
#include "services/SoundManager.h"

namespace {

constexpr float kHealthNoticeSeconds = 1.5f;

// An empty handle is skipped, so a scene that leaves a panel or button unassigned still runs.
void SetShown(const pel::Handle<pel::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

void LightHaptic() { pel::Haptics::Impact(pel::HapticImpact::Light); }

}  // namespace

// globals is not among the registered fields because Awake looks it up in the running game.
void LevelManager::Reflect(pel::Fields<LevelManager>& f) {
  f.Add("levelPanelsList", &LevelManager::levelPanelsList)
      .Add("levelsButtons01List", &LevelManager::levelsButtons01List)
      .Add("removeAdsButton", &LevelManager::removeAdsButton)
      .Add("restrePurchasesButton", &LevelManager::restrePurchasesButton)
      .Add("settingPanel", &LevelManager::settingPanel)
      .Add("scoreBtn", &LevelManager::scoreBtn)
      .Add("isPlayMusic", &LevelManager::isPlayMusic)
      .Add("isPlaySound", &LevelManager::isPlaySound)
      .Add("_healthPanel", &LevelManager::_healthPanel)
      .Add("_privacyPanel", &LevelManager::_privacyPanel)
      .Method("OpenLevelPanel", &LevelManager::OpenLevelPanel)
      .Method("OpenLevelEditor", &LevelManager::OpenLevelEditor)
      .Method("CloseLevelPanel", &LevelManager::CloseLevelPanel)
      .Method("PlayCurrentLevelGame01", &LevelManager::PlayCurrentLevelGame01)
      .Method("OpenSettingPanel", &LevelManager::OpenSettingPanel)
      .Method("OpenAccessPanel", &LevelManager::OpenAccessPanel)
      .Method("OpenScorePanel", &LevelManager::OpenScorePanel)
      .Method("PrivacyOnClick", &LevelManager::PrivacyOnClick)
      .Method("ServiceOnClick", &LevelManager::ServiceOnClick)
      .Method("MusicOnClick", &LevelManager::MusicOnClick)
      .Method("SoundOnClick", &LevelManager::SoundOnClick)
      .Method("OpenHealthPanel", &LevelManager::OpenHealthPanel)
      .Method("OpenPrivacyPanel", &LevelManager::OpenPrivacyPanel)
      .Method("Btn_ContinueClick", &LevelManager::Btn_ContinueClick)
      .Method("Btn_PromptClick", &LevelManager::Btn_PromptClick);
}

void LevelManager::Awake() {
  // The surviving instance first: a copy that came with this load of the menu is on its way out.
  Globals* found = Globals::Instance();
  if (!found) found = pel::Runtime::Current().FindObjectOfType<Globals>();
  globals = found;
  if (!globals) {
    pel::Debug::LogError("[Menu] LevelManager: no Globals object in the scene; levels cannot start");
  } else {
    // Each load of the menu sets the index back to the stored progress, whatever value it held
    // before.
    globals->levelIndex = globals->StoredProgress();
  }
  AccessSettings::Apply();
  OpenHealthPanel();
}

void LevelManager::OnEnable() {
  // Pages are hidden on the first enable only; disabling and enabling the menu later leaves an
  // open page open.
  if (hidPagesOnce_) return;
  hidPagesOnce_ = true;
  for (auto& page : levelPanelsList) SetShown(page, false);
  SetShown(scoreBtn, false);
}

// The block manager is a shared instance, not owned by the menu, so what Begin started is ended
// here. This also runs when Begin was never reached, for example if the menu goes while consent is
// pending.
void LevelManager::OnDestroy() { Pelmora::BlockManager::instance().Exit(); }

// Returns null for an index outside the list and for an empty slot in it, logging the caller's
// name: with three pages, 0 to 2 can succeed and 3 is reported.
pel::GameObject* LevelManager::Page(int index, const char* caller) const {
  if (index < 0 || index >= static_cast<int>(levelPanelsList.size()) || !levelPanelsList[index]) {
    pel::Debug::LogError(std::string("[Menu] ") + caller + ": no level page " + std::to_string(index) +
                         " (the menu has " + std::to_string(levelPanelsList.size()) + ")");
    return nullptr;
  }
  return levelPanelsList[index].get();
}

void LevelManager::OpenLevelPanel(int index) {
  pel::GameObject* page = Page(index, "OpenLevelPanel");
  if (!page) return;
  LightHaptic();
  page->SetActive(true);
  Vendor::ButtonOnClickEvnt(ButtonType::levelpanel);
}

void LevelManager::CloseLevelPanel(int index) {
  pel::GameObject* page = Page(index, "CloseLevelPanel");
  if (!page) return;
  LightHaptic();
  page->SetActive(false);
}

void LevelManager::SelectALevel(pel::GameObject* levelButton) {
  if (!globals || !levelButton) return;
  for (std::size_t i = 0; i < levelsButtons01List.size(); ++i) {
    if (levelsButtons01List[i] != levelButton) continue;
    LevelStart::Begin(LevelEntry::MenuLevelButton, static_cast<int>(i));
  }
}

void LevelManager::PlayCurrentLevelGame01() {
  LightHaptic();
  if (!globals) return;
  // The title banner is requested by one Play press only: once the key is saved as 1, later
  // presses skip this block.
  if (pel::Prefs::GetInt(AdsManager::kFirstShowBanner, 0) <= 0) {
    // Before the SDK has started (consent pending) there is no banner to show; the key waits.
    if (AdsManager* ads = AdsManager::instance()) {
      ads->ShowBanner(AdLocation::Title);
      pel::Prefs::SetInt(AdsManager::kFirstShowBanner, 1);
      pel::Prefs::Save();
    }
  }
  const int levelCount = static_cast<int>(globals->levelsList.size());
  // Progress counts completed levels, so it is also the index of the next one. With 40 levels, 39
  // is the last level and 40 means all are done, which wraps to 0. Only the globals change here;
  // the stored progress is not written.
  if (globals->levelIndex > levelCount - 1) globals->levelIndex = 0;
  LevelStart::Begin(LevelEntry::MenuPlay, globals->levelIndex);
  Vendor::ButtonOnClickEvnt(ButtonType::start);
}

void LevelManager::OpenSettingPanel(bool isActive) {
  SetShown(settingPanel, isActive);
  if (!isActive) return;
  const SoundManager& sound = SoundManager::instance();
  // Both objects mark the off state, hence the negation. They are refreshed on every opening, so a
  // switch changed elsewhere shows correctly.
  SetShown(isPlayMusic, !sound.MusicState());
  SetShown(isPlaySound, !sound.SoundState());
}

void LevelManager::OpenAccessPanel() { AccessPanel::Show(true); }

void LevelManager::OpenScorePanel(bool /*isActive*/) { VantuSDK::ShowStoreReview(); }

void LevelManager::PrivacyOnClick() { VantuSDK::OpenPrivacyUrl(); }

void LevelManager::ServiceOnClick() { VantuSDK::OpenTermsUrl(); }

void LevelManager::MusicOnClick() {
  SoundManager& sound = SoundManager::instance();
  // The call with an argument sets the state and the one without reads it. The marker is drawn
  // from the state read back after the change.
  sound.MusicState(!sound.MusicState());
  SetShown(isPlayMusic, !sound.MusicState());
}

void LevelManager::SoundOnClick() {
  SoundManager& sound = SoundManager::instance();
  sound.SoundState(!sound.SoundState());
  SetShown(isPlaySound, !sound.SoundState());
}

void LevelManager::OpenHealthPanel() {
  if (Vendor::IsHealth()) {
    Pelmora::BlockManager::instance().Begin();
    return;
  }
  SetShown(_healthPanel, true);
  Vendor::IsHealth(true);
  StartRoutine(DelayAction(kHealthNoticeSeconds, [this] {
    // The consent panel opens before the notice is hidden, so the bare menu does not show between
    // the two.
    OpenPrivacyPanel();
    SetShown(_healthPanel, false);
  }));
}

void LevelManager::OpenPrivacyPanel() {
  // True means consent is still outstanding, since Btn_ContinueClick sets it to false. The SDK is
  // not started on this path; the Continue button does that.
  if (Vendor::IsPrivacy()) {
    SetShown(_privacyPanel, true);
    return;
  }
  Vendor::InitSDK(LoginCallback());
}

void LevelManager::Btn_ContinueClick() {
  Vendor::IsPrivacy(false);
  SetShown(_privacyPanel, false);
  Vendor::InitSDK(LoginCallback());
}

std::function<void()> LevelManager::LoginCallback() {
  // The login may answer after this menu was unloaded (a level started from elsewhere).
  pel::Handle<LevelManager> self = this;
  return [self] {
    if (LevelManager* menu = self.get()) menu->AntiAddictionCallback();
    else pel::Debug::Log("[Menu] the compliance login finished after its menu was unloaded");
  };
}

void LevelManager::Btn_PromptClick() { Vendor::OnAgePromptEvent(); }

// Runs only through LoginCallback, so on the first visit the falling blocks and the music wait for
// the login to finish.
void LevelManager::AntiAddictionCallback() {
  Pelmora::BlockManager::instance().Begin();
  SoundManager::instance().PlayBgMusic(SoundType::BGM_Music, 1, true);
}

// The callback is taken by value so that the coroutine keeps its own copy across the wait; a
// reference could outlive the caller's temporary.
pel::Routine LevelManager::DelayAction(float delay, std::function<void()> callback) {
  co_await pel::WaitSeconds(delay);
  if (callback) callback();
}

void LevelManager::OpenLevelEditor() { pel::Runtime::Current().LoadScene(LevelStart::kEditorScene); }
