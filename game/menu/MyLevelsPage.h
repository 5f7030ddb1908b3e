#pragma once
// The menu's page of the player's own levels, beside the worlds' pages: one row a level (its
// name; the row plays it), a few rows at a time with Earlier and Later to move through more,
// and a note on how to make one while there are none. The list is read again each time the
// page opens, so a level saved in the editor shows on the next visit; a level that passed its
// proof has ✓✓ after its name. Main thread only.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

class MyLevelsPage : public pel::Component {
 public:
  std::vector<pel::Handle<pel::GameObject>> rows;  // authored: a button each, its label a Text
  pel::Handle<pel::GameObject> emptyNote;          // shown while there are no levels
  pel::Handle<pel::GameObject> earlierButton;      // shown while rows above are hidden
  pel::Handle<pel::GameObject> laterButton;        // shown while rows below are hidden

  static void Reflect(pel::Fields<MyLevelsPage>& f);

  // Bound to row slot's button: plays the level shown on it.
  void Play(int slot);
  void ShowEarlier();
  void ShowLater();

  void OnEnable() override;

  const std::vector<std::string>& names() const { return names_; }
  int first() const { return first_; }

 private:
  void Fill();

  std::vector<std::string> names_;
  std::vector<bool> proven_;  // beside names_
  int first_ = 0;
};
