/*
 * Removes a tapped hint shape with a medium haptic and a sound, and ignores the tap once the hint
 * manager reports the level finished.
 */
#include "game/hints/HintShape.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Haptics.h"
#include "game/hints/HintManager.h"
#include "services/SoundManager.h"

void HintShape::OnPointerDown() {
  if (HintManager::instance().LevelFinished()) return;
  pel::Haptics::Impact(pel::HapticImpact::Medium);
  SoundManager::instance().PlaySound(SoundType::SOUND_Death, 1, false);
  pel::Destroy(gameObject());
}
