#pragma once
// A finish zone of a level: a trigger area that becomes full once a shape (an object tagged
// "shape") has stayed in it without a break for timeToSucceed seconds. Any shape leaving starts
// the zone over. A full zone asks the play scene's Manager every frame whether every zone is
// full and then completes the level. Inert while Globals::IsCustomsDecision is on.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"

class Manager;

class FinishTrigger : public pel::Component {
 public:
  float counter = 0;            // seconds a shape has been in the zone
  float timeToSucceed = 3;      // authored per zone
  bool shapeIsTouching = false;
  bool shapeIsFull = false;
  pel::Handle<Manager> manager;             // looked up at start
  pel::Handle<pel::GameObject> fillImage;   // authored: shown while a shape is in the zone

  static void Reflect(pel::Fields<FinishTrigger>& f);

  // Empties the zone and hides its picture.
  void Reset();

  void Start() override;
  void Update() override;
  void OnTriggerStay2D(pel::Collider2D* other) override;
  void OnTriggerExit2D(pel::Collider2D* other) override;
};
