/*
 * Runs a timed message panel: Show sets the text, raises the panel and stores a deadline, and
 * HideWhenDue, polled from the Update of each kind, takes it down again. A negative hideAt_ means
 * no deadline is pending. While the panel is up, LateUpdate seeks its place anew, so it follows
 * buttons that come and go.
 */
#include "game/flow/ScreenNotice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/RectTransform.h"

void ScreenNotice::Awake() {
  if (panel) panel->SetActive(false);
}

void ScreenNotice::LateUpdate() {
  if (panel && panel->activeInHierarchy()) KeepClearOfButtons();
}

void ScreenNotice::KeepClearOfButtons() {
  auto* rect = panel->GetComponent<pel::RectTransform>();
  if (!rect) return;
  // Saved before the search below first moves the panel; taken later, it could be a shifted
  // position.
  if (!tookAuthoredY_) {
    authoredY_ = rect->anchoredPosition.y;
    tookAuthoredY_ = true;
  }
  std::vector<pel::Rect> buttons;
  for (pel::Button* b : pel::Runtime::Current().FindObjectsOfType<pel::Button>()) {
    if (b->transform().IsChildOf(&transform())) continue;  // the notice's own (a tap hides it)
    if (auto* r = b->GetComponent<pel::RectTransform>()) buttons.push_back(r->ScreenRect());
  }
  auto clear = [&] {
    const pel::Rect mine = rect->ScreenRect();
    for (const pel::Rect& r : buttons)
      if (mine.x < r.xMax() && r.x < mine.xMax() && mine.y < r.yMax() && r.y < mine.yMax()) return false;
    return true;
  };
  // Down from the authored place in steps of a tenth of the panel, as far as the screen goes.
  const float step = std::max(8.0f, rect->sizeDelta.y * 0.1f);
  // Starting from the authored y each time lets the panel climb back once a button is gone. A
  // panel 200 tall moves by 20 a step, one 50 tall by 8, the floor that keeps the loop advancing.
  for (float y = authoredY_;; y -= step) {
    rect->anchoredPosition.y = y;
    if (clear()) return;
    const pel::Rect mine = rect->ScreenRect();
    // Tested after clear(), so a free place touching the bottom edge still counts.
    if (mine.yMax() >= static_cast<float>(pel::Screen::height())) break;
  }
  // Nowhere free: the authored place.
  rect->anchoredPosition.y = authoredY_;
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

// A repeat call restarts the time: with showSeconds 6, calls at 10 and 14 hide the panel at 20.
void ScreenNotice::Show(const char* phrase) {
  if (label)
    if (auto* text = label->GetComponent<pel::LocalizedText>()) text->SetPhrase(phrase);
  if (panel) panel->SetActive(true);
  hideAt_ = pel::Time::unscaledTime() + showSeconds;
}

void ScreenNotice::HideWhenDue() {
  if (hideAt_ >= 0 && pel::Time::unscaledTime() >= hideAt_) Hide();
}
