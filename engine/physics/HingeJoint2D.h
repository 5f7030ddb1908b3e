#pragma once
// Pins the Rigidbody2D of its object to a fixed point of the world, about which the body turns
// freely: a lever on its fulcrum, a wheel on its axle.
//
// Authored field (JSON): "anchor", the pin in the object's local space (default its origin).
// The pin is placed where the anchor lies in the world when the component is enabled with a
// simulated body (or at its first frame, when the body comes later), and is taken out when
// the component is disabled or destroyed. A body that leaves the world takes its pin along.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class b2Body;
class b2Joint;

namespace pel {

class HingeJoint2D final : public Component {
 public:
  Vec2 anchor;

  // True while the body is pinned.
  bool isPinned() const;
  // The pin in world units (valid while pinned).
  Vec2 worldAnchor() const { return worldAnchor_; }

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void Reflect(Fields<HingeJoint2D>& f);

 private:
  void Pin();
  void Unpin();
  // The Box2D world's pointers are only compared, never followed, until they are found alive.
  b2Body* ground_ = nullptr;
  b2Joint* joint_ = nullptr;
  Vec2 worldAnchor_;
};

}  // namespace pel
