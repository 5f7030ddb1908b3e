/*
 * Start and the tap handler meet only in one preferences key: its presence, not its value, decides
 * whether the line and its text appear, and the tap writes it first.
 */
#include "game/shapes/OnlickLine.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "services/PelmoraSetting.h"
#include "services/SoundManager.h"

void OnlickLine::Reflect(pel::Fields<OnlickLine>& f) {
  f.Add("tutorial_Text", &OnlickLine::tutorial_Text)
      .Add("lineMesh", &OnlickLine::lineMesh)
      .Method("OnPointerDown", &OnlickLine::OnPointerDown);
}

void OnlickLine::Start() {
  const bool shown = !pel::Prefs::HasKey(lickKey);
  if (tutorial_Text) tutorial_Text->SetActive(shown);
  gameObject()->SetActive(shown);
}

void OnlickLine::OnPointerDown() {
  pel::Prefs::SetInt(lickKey, 1);
  const pel::Prefab& effect = Pelmora::PelmoraSetting::instance().GetBlockVanishObject();
  if (effect) {
    pel::GameObject* copy = pel::Runtime::Current().Instantiate(*effect.asset);
    // A copy that was not made, or has no particle system, leaves this null; the sound and the
    // hiding below still follow.
    if (auto* particle = copy ? copy->GetComponentInChildren<pel::ParticleSystem>(true) : nullptr)
      particle->SetEmissionShape(lineMesh.get());
  } else {
    // A template that did not load costs the player just the burst, since the tap still counts and
    // hides the line.
    pel::Debug::LogError("[Props] the vanish effect template \"" + effect.path + "\" did not load");
  }
  SoundManager::instance().PlaySound(SoundType::SOUND_Death, 1, false);
  gameObject()->SetActive(false);
  if (tutorial_Text) tutorial_Text->SetActive(false);
}
