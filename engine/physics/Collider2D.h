#pragma once
// Base of the 2D colliders. While enabled on an active object a collider is one or more Box2D
// fixtures on the nearest Rigidbody2D on its object or an ancestor, or, without one, on a
// static body of its own at the object's pose. The object's position, rotation and scale (and
// those of the objects between it and its body) are baked into the fixtures; changing them is
// picked up at the next physics step.
//
// Contacts are reported to the components of the collider's object and, when the body sits on
// another object, to that object's components too (see PhysicsWorld for the message rules).
//
// Authored fields (JSON), shared by every collider: "isTrigger", "friction", "bounciness",
// "density", "offset".
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class b2Body;
class b2Fixture;

namespace pel {

class Rigidbody2D;
class PhysicsWorld;

// An axis-aligned box in world units.
struct Bounds2D {
  Vec2 min, max;
  Vec2 center() const { return (min + max) * 0.5f; }
  Vec2 extents() const { return (max - min) * 0.5f; }
  Vec2 size() const { return max - min; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class Collider2D : public Component {
 public:
  // One convex piece of the collider in its object's local space, offset applied: a polygon
  // (counter-clockwise) or, when radius > 0, a circle.
  struct LocalShape {
    std::vector<Vec2> polygon;
    Vec2 center;
    float radius = 0;
    bool isCircle() const { return radius > 0; }
  };

  Collider2D() = default;
  Collider2D(const Collider2D&) = default;
  ~Collider2D() override;

  bool isTrigger() const { return isTrigger_; }
  // Changing the flag ends the collider's current contacts (exit messages after the next step)
  // and lets them begin again as the new kind.
  void SetIsTrigger(bool trigger);
  float friction() const { return friction_; }
  void SetFriction(float friction);
  float bounciness() const { return bounciness_; }
  void SetBounciness(float bounciness);
  float density() const { return density_; }
  void SetDensity(float density);
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 offset);

  // The nearest enabled body on this object or an ancestor, or null (a static collider).
  Rigidbody2D* attachedRigidbody() const;

  // Whether the world point lies in (or on the edge of) one of the collider's pieces, from its
  // geometry and its object's current transform; enabled or not.
  bool OverlapPoint(Vec2 worldPoint) const;
  // World box around the pieces; a collider without pieces gives an empty box at its object.
  Bounds2D bounds() const;
  // Box2D fixtures the collider has in the world now (0 when disabled, not yet stepped, or
  // when its geometry gave no usable piece).
  int shapeCount() const { return static_cast<int>(sim_.fixtures.size()); }

  // The collider's pieces in local space, cached until its geometry changes.
  virtual const std::vector<LocalShape>& LocalShapes() const = 0;
  // Points the collider was given to outline itself; a collider with points but no usable
  // piece is reported in the log.
  virtual int outlinePointCount() const { return 0; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Derived colliders call this after changing their geometry.
  void ShapeChanged();

  template <class C>
  static void ReflectCollider(Fields<C>& f) {
    f.Add("isTrigger", &Collider2D::isTrigger_)
        .Add("friction", &Collider2D::friction_)
        .Add("bounciness", &Collider2D::bounciness_)
        .Add("density", &Collider2D::density_)
        .Add("offset", &Collider2D::offset_);
  }

 private:
  friend class PhysicsWorld;
  // Simulation state: a copy of the component starts without it.
  struct Sim {
    bool registered = false;
    bool dirty = true;            // rebuild the fixtures at the next sync
    bool triggerChanged = false;  // end the contacts before rebuilding
    bool warned = false;          // "no usable piece" was logged for this geometry
    Rigidbody2D* attached = nullptr;
    // The body the collider was on when that body left the world, until the collider is
    // rebuilt: its contacts still end as contacts of that body.
    Handle<Rigidbody2D> formerBody;
    b2Body* host = nullptr;     // the body the fixtures are on
    b2Body* ownBody = nullptr;  // the static body of a collider without a Rigidbody2D
    std::vector<b2Fixture*> fixtures;
    std::vector<float> signature;  // the transforms baked into the fixtures
    Vec2 ownPosition;
    float ownRotation = 0;
    Sim() = default;
    Sim(const Sim&) {}
    Sim& operator=(const Sim&) { return *this; }
  };

  bool isTrigger_ = false;
  float friction_ = 0.4f;
  float bounciness_ = 0;
  float density_ = 1;
  Vec2 offset_;
  Sim sim_;
};

}  // namespace pel
