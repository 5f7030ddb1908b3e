/*
 * Sets up a level button from two sources: its place in the menu's list gives the level number,
 * and globals->levelIndex gives the progress that decides its look. Start finds the objects it
 * needs and settles levelLocked, which SelectThisLevel relies on. An unlocked tap goes to
 * LevelManager::SelectALevel, which searches the list again instead of using indexOfButton.
 */
#include "game/menu/OneLevelButton.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Haptics.h"
#include "engine/ui/Text.h"
#include "game/flow/Globals.h"
#include "game/menu/LevelManager.h"

namespace {

pel::GameObject* ChildOf(pel::GameObject* parent, int index) {
  // Passing null through lets lookups be chained: a missing group simply gives a null label.
  if (!parent) return nullptr;
  pel::Transform* child = parent->transform().GetChild(index);
  return child ? child->gameObject() : nullptr;
}

pel::Text* LabelOn(pel::GameObject* object) { return object ? object->GetComponent<pel::Text>() : nullptr; }

void SetShown(const pel::Handle<pel::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

void OneLevelButton::Reflect(pel::Fields<OneLevelButton>& f) {
  f.Add("indexOfButton", &OneLevelButton::indexOfButton).Method("SelectThisLevel", &OneLevelButton::SelectThisLevel);
}

void OneLevelButton::Start() {
  pel::Runtime& rt = pel::Runtime::Current();
  manager = rt.FindObjectOfType<LevelManager>();
  Globals* found = Globals::Instance();
  globals = found ? found : rt.FindObjectOfType<Globals>();

  pel::GameObject* self = gameObject();
  completedLevelGroup = ChildOf(self, 0);
  lockedLevelGroup = ChildOf(self, 1);
  activeLevelGroup = ChildOf(self, 2);
  levelNumberText01 = LabelOn(ChildOf(completedLevelGroup.get(), 2));
  levelNumberText02 = LabelOn(ChildOf(activeLevelGroup.get(), 1));
  if (!completedLevelGroup || !lockedLevelGroup || !activeLevelGroup || !levelNumberText01 || !levelNumberText02)
    pel::Debug::LogWarning(
        "[Menu] level button " + self->name() +
        ": expected children completed (label on its child 2), locked, current (label on its child 1)");

  pel::Debug::Log("Searching");
  if (manager) {
    const auto& buttons = manager->levelsButtons01List;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i] != self) continue;
      indexOfButton = static_cast<int>(i);
      // Labels count from 1, so the button at index 0 shows "1".
      const std::string number = std::to_string(i + 1);
      if (levelNumberText01) levelNumberText01->SetText(number);
      if (levelNumberText02) levelNumberText02->SetText(number);
      break;
    }
  }

  // With progress 3, buttons 0 to 2 look completed, 3 is current and 4 onwards are locked. Without
  // globals only button 0 is open.
  const int progress = globals ? globals->levelIndex : 0;
  const bool completed = indexOfButton < progress;
  const bool current = indexOfButton == progress;
  SetShown(completedLevelGroup, completed);
  SetShown(activeLevelGroup, current);
  SetShown(lockedLevelGroup, !completed && !current);
  // Completed levels stay unlocked, so they can be played again.
  if (!completed && !current) levelLocked = true;
}

void OneLevelButton::SelectThisLevel() {
  pel::Haptics::Impact(pel::HapticImpact::Light);
  if (levelLocked) return;
  if (manager) manager->SelectALevel(gameObject());
}
