#pragma once
// A finish zone of a level: a trigger area that becomes full once a shape (an object tagged
// "shape") has stayed in it without a break for timeToSucceed seconds. Any shape leaving starts
// the zone over. A full zone asks the play scene's Manager every frame whether every zone is
// full and then completes the level. Inert while Globals::IsCustomsDecision is on. While a shape
// is in it, its hold bar shows how much of timeToSucceed has passed.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"

class Manager;

class FinishTrigger : public pel::Component {
 public:
  float counter = 0;        // seconds a shape has been in the zone
  float timeToSucceed = 3;  // authored per zone
  bool shapeIsTouching = false;
  bool shapeIsFull = false;
  pel::Handle<Manager> manager;            // looked up at start
  pel::Handle<pel::GameObject> fillImage;  // authored: shown while a shape is in the zone
  pel::Handle<pel::GameObject> holdBar;    // authored; may be absent: shown while a shape is in the zone
  pel::Handle<pel::GameObject> holdFill;   // authored: its x scale is the share of the hold done

  static void Reflect(pel::Fields<FinishTrigger>& f);

  // Empties the zone and hides its picture and hold bar.
  void Reset();
  // The share of timeToSucceed a shape has held the zone, 0..1.
  float HoldFraction() const;

  void Start() override;
  void Update() override;
  void OnTriggerStay2D(pel::Collider2D* other) override;
  void OnTriggerExit2D(pel::Collider2D* other) override;

 private:
  void ShowHold();
};
