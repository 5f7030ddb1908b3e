/*
 * Times how long shapes hold a trigger area. The physics callbacks start and reset the hold,
 * Update adds up the time and sets the full flag, and ShowHold copies that state to the bar. Once
 * full, the zone stays full until a shape leaves or Reset is called, so it can wait for the
 * level's other zones.
 */
#include "game/flow/FinishTrigger.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "game/flow/Globals.h"
#include "game/flow/Manager.h"

namespace {
bool IsShape(pel::Collider2D* other) {
  return other && other->gameObject() && other->gameObject()->CompareTag("shape");
}
}  // namespace

void FinishTrigger::Reflect(pel::Fields<FinishTrigger>& f) {
  f.Add("timeToSucceed", &FinishTrigger::timeToSucceed)
      .Add("fillImage", &FinishTrigger::fillImage)
      .Add("holdBar", &FinishTrigger::holdBar)
      .Add("holdFill", &FinishTrigger::holdFill);
}

float FinishTrigger::HoldFraction() const {
  // Without a positive timeToSucceed there is nothing to divide by, so the share jumps from 0 to 1
  // on touch. Otherwise a counter of 1.5 out of 3 gives 0.5.
  if (shapeIsFull || !(timeToSucceed > 0)) return shapeIsTouching || shapeIsFull ? 1.0f : 0.0f;
  return std::clamp(counter / timeToSucceed, 0.0f, 1.0f);
}

void FinishTrigger::ShowHold() {
  if (holdBar && holdBar->activeSelf() != shapeIsTouching) holdBar->SetActive(shapeIsTouching);
  if (!holdFill) return;
  pel::Transform& t = holdFill->transform();
  const pel::Vec3 s = t.localScale();
  t.SetLocalScale({HoldFraction(), s.y, s.z});
}

void FinishTrigger::Start() {
  manager = pel::Runtime::Current().FindObjectOfType<Manager>();
  if (fillImage) fillImage->SetActive(false);
  ShowHold();
}

void FinishTrigger::OnTriggerStay2D(pel::Collider2D* other) {
  // Stay repeats while a shape is inside, so only the first call acts. After a reset, a shape
  // still inside starts the count again through its next stay call.
  if (!IsShape(other) || shapeIsTouching) return;
  shapeIsTouching = true;
  if (fillImage) fillImage->SetActive(true);
  ShowHold();
}

void FinishTrigger::OnTriggerExit2D(pel::Collider2D* other) {
  // Any shape leaving starts the zone over, even while another one is still inside.
  if (IsShape(other)) Reset();
}

void FinishTrigger::Reset() {
  shapeIsTouching = false;
  shapeIsFull = false;
  counter = 0;
  if (fillImage) fillImage->SetActive(false);
  ShowHold();
}

void FinishTrigger::Update() {
  // Returning here freezes the count and the bar as they are; nothing is reset.
  if (Globals* g = Globals::Instance(); g && g->IsCustomsDecision) return;
  if (shapeIsTouching) {
    counter += pel::Time::deltaTime();
    if (counter >= timeToSucceed) shapeIsFull = true;
  }
  ShowHold();
  if (shapeIsFull && manager && manager->CheckIfLevelComplete()) manager->LevelComplete();
}
