/*
 * Shows and hides a notice panel against a deadline in unscaled time. Show sets the deadline,
 * HideWhenDue polls it from a derived class's Update, and Hide clears it; a negative hideAt_ means
 * that nothing is due.
 */
#include "game/flow/ScreenNotice.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/ui/LocalizedText.h"

void ScreenNotice::Awake() {
  if (panel) panel->SetActive(false);
}

void ScreenNotice::Hide() {
  hideAt_ = -1;
  if (panel) panel->SetActive(false);
}

void ScreenNotice::Instantiate(const char* templatePath, const char* withoutIt) {
  auto tpl = pel::Template::Load(templatePath);
  if (!tpl || !tpl->root()) {
    pel::Debug::LogError(std::string("[Flow] ") + templatePath + " is missing: " + withoutIt);
    return;
  }
  if (pel::GameObject* made = pel::Instantiate(*tpl)) pel::DontDestroyOnLoad(made);
}

void ScreenNotice::Show(const char* phrase) {
  if (label)
    if (auto* text = label->GetComponent<pel::LocalizedText>()) text->SetPhrase(phrase);
  if (panel) panel->SetActive(true);
  // Showing again restarts the full time: with 6 seconds, a notice shown at 10 is due at 16, and
  // another Show at 12 moves that to 18.
  hideAt_ = pel::Time::unscaledTime() + showSeconds;
}

void ScreenNotice::HideWhenDue() {
  if (hideAt_ >= 0 && pel::Time::unscaledTime() >= hideAt_) Hide();
}
