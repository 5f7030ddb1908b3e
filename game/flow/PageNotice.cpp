#include "game/flow/PageNotice.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/platform/Url.h"
#include "engine/ui/Localization.h"
#include "engine/ui/LocalizedText.h"

void PageNotice::Reflect(pel::Fields<PageNotice>& f) {
  f.Add("panel", &PageNotice::panel).Add("label", &PageNotice::label).Add("showSeconds", &PageNotice::showSeconds);
  f.Method("Hide", &PageNotice::Hide);
}

void PageNotice::Hide() {
  hideAt_ = -1;
  if (panel) panel->SetActive(false);
}

void PageNotice::Create() {
  pel::Runtime& rt = pel::Runtime::Current();
  if (rt.FindObjectOfType<PageNotice>()) return;
  auto tpl = pel::Template::Load(kTemplate);
  if (!tpl || !tpl->root()) {
    pel::Debug::LogError(std::string("[Flow] ") + kTemplate +
                         " is missing: pages that cannot be opened are only logged");
    return;
  }
  if (pel::GameObject* made = pel::Instantiate(*tpl)) pel::DontDestroyOnLoad(made);
}

void PageNotice::Awake() {
  if (panel) panel->SetActive(false);
}

void PageNotice::Update() {
  // Unscaled: the notice also goes while an ad holds the game still.
  const float now = pel::Time::unscaledTime();
  if (hideAt_ >= 0 && now >= hideAt_) Hide();
  const std::vector<std::string> failed = pel::TakeUrlFailures();
  if (failed.empty()) return;
  // Several at once (a double tap on a link): the last address is the one the player wants.
  pel::Localization::Get().SetToken(kUrlToken, failed.back());
  if (label)
    if (auto* text = label->GetComponent<pel::LocalizedText>()) {
      text->SetPhrase(kPhrase);
      text->Refresh();
    }
  if (panel) panel->SetActive(true);
  hideAt_ = now + showSeconds;
}
