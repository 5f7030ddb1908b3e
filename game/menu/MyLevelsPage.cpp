/*
 * Shows the player's own levels through a fixed set of rows, a window onto a list that may be
 * longer. Enabling the page takes a snapshot of the names; the paging buttons move first_, the
 * index of the name in the top row, and Fill brings it into range and redraws. Play turns a row
 * back into a name through the same first_.
 */
#include "game/menu/MyLevelsPage.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/platform/Haptics.h"
#include "engine/ui/Text.h"
#include "game/flow/LevelStart.h"

void MyLevelsPage::Reflect(pel::Fields<MyLevelsPage>& f) {
  f.Add("rows", &MyLevelsPage::rows)
      .Add("emptyNote", &MyLevelsPage::emptyNote)
      .Add("earlierButton", &MyLevelsPage::earlierButton)
      .Add("laterButton", &MyLevelsPage::laterButton)
      .Method("Play", &MyLevelsPage::Play)
      .Method("ShowEarlier", &MyLevelsPage::ShowEarlier)
      .Method("ShowLater", &MyLevelsPage::ShowLater);
}

void MyLevelsPage::OnEnable() {
  names_ = LevelStart::ListUserLevels();
  // Kept parallel to names_, entry for entry, so that paging does not have to ask for the proofs
  // again.
  proven_.clear();
  for (const std::string& name : names_) proven_.push_back(LevelStart::IsUserLevelProven(name));
  first_ = 0;
  Fill();
}

void MyLevelsPage::Fill() {
  const int shown = static_cast<int>(rows.size());
  const int count = static_cast<int>(names_.size());
  // The last page stays full: with 12 names and 5 rows, going later from 5 gives 10, pulled back
  // to 7. The inner max keeps the upper bound from going below 0 when the names fit.
  first_ = std::clamp(first_, 0, std::max(0, count - shown));
  for (int i = 0; i < shown; ++i) {
    pel::GameObject* row = rows[static_cast<std::size_t>(i)].get();
    if (!row) continue;
    const int at = first_ + i;
    row->SetActive(at < count);
    if (at >= count) continue;
    // A level that passed its proof says so after its name, as the editor shows it.
    if (auto* label = row->GetComponentInChildren<pel::Text>(true))
      label->text = names_[static_cast<std::size_t>(at)] + (proven_[static_cast<std::size_t>(at)] ? "  ✓✓" : "");
  }
  if (auto* o = emptyNote.get()) o->SetActive(count == 0);
  if (auto* o = earlierButton.get()) o->SetActive(first_ > 0);
  if (auto* o = laterButton.get()) o->SetActive(first_ + shown < count);
}

void MyLevelsPage::Play(int slot) {
  const int at = first_ + slot;
  if (slot < 0 || slot >= static_cast<int>(rows.size()) || at >= static_cast<int>(names_.size())) {
    pel::Debug::LogError("[Menu] My levels: no level on row " + std::to_string(slot));
    return;
  }
  pel::Haptics::Impact(pel::HapticImpact::Light);
  LevelStart::OpenUserLevel(LevelEntry::UserLevel, names_[static_cast<std::size_t>(at)]);
}

void MyLevelsPage::ShowEarlier() {
  first_ -= static_cast<int>(rows.size());
  Fill();
}

void MyLevelsPage::ShowLater() {
  first_ += static_cast<int>(rows.size());
  Fill();
}
