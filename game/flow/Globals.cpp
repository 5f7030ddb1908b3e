#include "game/flow/Globals.h"

#include <memory>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Prefs.h"
#include "game/flow/Autoplay.h"
#include "game/flow/GameEntry.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/LevelStart.h"
#include "game/flow/PageNotice.h"
#include "game/flow/StoreNotice.h"
#include "monetization/AdsManager.h"
#include "monetization/Vendor.h"

Globals* Globals::Instance() { return instance.get(); }

void Globals::Reflect(pel::Fields<Globals>& f) {
  f.Add("levelIndex", &Globals::levelIndex)
      .Add("levelsList", &Globals::levelsList)
      .Add("IsInfinityInk", &Globals::IsInfinityInk)
      .Add("IsCustomsDecision", &Globals::IsCustomsDecision);
}

int Globals::StoredProgress() const {
  // Read at full width: a value too large for an int is still a value beyond the levels.
  const long long stored = pel::Prefs::GetWideInt(kProgressKey).value_or(0);
  const int count = static_cast<int>(levelsList.size());
  if (stored < 0) {
    pel::Debug::LogWarning(std::string("[Flow] stored progress \"") + kProgressKey + "\" is " + std::to_string(stored) +
                           ", below zero: counted as no level completed");
    return 0;
  }
  if (stored > count) {
    pel::Debug::LogWarning(std::string("[Flow] stored progress \"") + kProgressKey + "\" is " + std::to_string(stored) +
                           ", beyond the " + std::to_string(count) + " levels: counted as all completed");
    return count;
  }
  return static_cast<int>(stored);
}

int Globals::PlayLevelIndex() const {
  const int progress = StoredProgress();
  return progress >= static_cast<int>(levelsList.size()) ? 0 : progress;
}

void Globals::Awake() {
  // The menu scene brings a new copy each time it loads; the first one keeps its levelIndex.
  if (Globals* live = instance.get(); live && live != this) {
    pel::Destroy(gameObject());
    return;
  }
  pel::DontDestroyOnLoad(gameObject());
  instance = this;
  // Reads 0 once the instance is gone.
  Vendor::SetLevelIndexSource([] { return instance ? instance->levelIndex : 0; });
  Pelmora::GameEntry::Init();
  StoreNotice::Create();
  PageNotice::Create();
  // The haptics back end has no debug output to switch off.

  pel::Runtime& rt = pel::Runtime::Current();
  const LaunchRequest& o = LaunchRequest::Current();
  if (!o.userLevel.empty()) {
    // Past the menu as --level N goes, to a level the player made.
    if (!Vendor::IsPrivacy()) AdsManager::Init();
    LevelStart::OpenUserLevel(LevelEntry::UserLevel, o.userLevel);
    return;
  }
  if (o.level <= 0 && !o.autoplay) return;
  if (levelsList.empty()) {
    pel::Debug::LogError("[Flow] Globals has no levels to open");
    return;
  }
  if (o.autoplay) gameObject()->AddComponent<Autoplay>();
  // Autoplay alone starts in the menu and gets through its first-run panels as a player
  // would, then presses Play (Autoplay::FromMenu).
  if (o.level <= 0) return;
  const int count = static_cast<int>(levelsList.size());
  int index = PlayLevelIndex();
  if (o.level > 0) {
    index = o.level - 1;
    if (index >= count) {
      pel::Debug::LogWarning("[Flow] there is no level " + std::to_string(o.level) + "; opening level " +
                             std::to_string(count) + ", the last one");
      index = count - 1;
    }
  }
  // The menu sets levelIndex from the stored progress when it starts; the play scene that
  // this request opens gets the asked level back before its Manager starts.
  pel::Handle<Globals> self = this;
  auto applied = std::make_shared<bool>(false);
  rt.AddSceneLoadedListener([self, index, applied](int scene) {
    if (*applied || scene != 1 || !self) return;
    *applied = true;
    self->levelIndex = index;
  });
  // A level opened straight from the command line skips the menu, its start of the SDK and its
  // login gate: a player who has accepted the privacy terms before still gets the ads (the login
  // stays the menu's; this is the developer's way in).
  if (!Vendor::IsPrivacy()) AdsManager::Init();
  LevelStart::Begin(LevelEntry::CommandLine, index);
}

void Globals::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}
