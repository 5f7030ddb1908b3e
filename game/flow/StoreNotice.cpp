#include "game/flow/StoreNotice.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/platform/PrefsStore.h"
#include "engine/ui/Localization.h"
#include "engine/ui/LocalizedText.h"

void StoreNotice::Reflect(pel::Fields<StoreNotice>& f) {
  f.Add("panel", &StoreNotice::panel).Add("label", &StoreNotice::label).Add("showSeconds", &StoreNotice::showSeconds);
}

void StoreNotice::Create() {
  pel::Runtime& rt = pel::Runtime::Current();
  if (rt.FindObjectOfType<StoreNotice>()) return;
  auto tpl = pel::Template::Load(kTemplate);
  if (!tpl || !tpl->root()) {
    pel::Debug::LogError(std::string("[Flow] ") + kTemplate + " is missing: store problems are only logged");
    return;
  }
  if (pel::GameObject* made = pel::Instantiate(*tpl)) pel::DontDestroyOnLoad(made);
}

void StoreNotice::Awake() {
  if (panel) panel->SetActive(false);
}

void StoreNotice::Update() {
  if (hideAt_ >= 0 && pel::Time::unscaledTime() >= hideAt_) {
    hideAt_ = -1;
    if (panel) panel->SetActive(false);
  }
  auto* store = pel::Runtime::Current().FindService<pel::PrefsStore>();
  if (!store) return;
  auto notice = store->TakeNotice();
  if (!notice) return;
  const bool readOnly = notice->kind == pel::PrefsStore::Notice::Kind::ReadOnly;
  if (readOnly) pel::Localization::Get().SetToken(kFolderToken, notice->detail);
  if (label)
    if (auto* text = label->GetComponent<pel::LocalizedText>())
      text->SetPhrase(readOnly ? kReadOnlyPhrase : kSaveFailedPhrase);
  if (panel) panel->SetActive(true);
  hideAt_ = pel::Time::unscaledTime() + showSeconds;
}
