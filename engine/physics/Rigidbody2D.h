#pragma once
// A 2D physics body on a scene object. While enabled on an active object it is a Box2D body at
// the object's world position and rotation; the colliders on the object and on descendants
// that have no nearer body of their own move with it.
//
// The transform and the body stay in step both ways: moving or turning the object from game
// code teleports the body at the next physics step, and after every step a moving (dynamic or
// kinematic) body writes its position and rotation back to the object, keeping the object's z.
// Rotations are degrees counter-clockwise, as on Transform.
//
// Authored fields (JSON): "bodyType" (0 dynamic, 1 kinematic, 2 static), "mass",
// "useAutoMass", "linearDrag", "angularDrag", "gravityScale", "fixedRotation", and the starting
// "velocity" (units per second) and "angularVelocity" (degrees per second).
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class b2Body;

namespace pel {

class PhysicsWorld;

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D { Force = 0, Impulse = 1 };

class Rigidbody2D : public Component {
 public:
  Rigidbody2D() = default;
  Rigidbody2D(const Rigidbody2D&) = default;
  ~Rigidbody2D() override;

  RigidbodyType2D bodyType() const { return bodyType_; }
  // Keeps the body and its colliders. Contacts are re-evaluated at the next step; a body made
  // kinematic stops where it is (its velocities are cleared) until given a velocity.
  void SetBodyType(RigidbodyType2D type);
  bool isKinematic() const { return bodyType_ == RigidbodyType2D::Kinematic; }
  // true: kinematic; false: dynamic.
  void SetIsKinematic(bool kinematic) {
    SetBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
  }

  // With useAutoMass off (the default) the body weighs `mass` whatever its colliders' size,
  // spread over their area; with it on, mass is the colliders' area times their density.
  // Trigger colliders weigh nothing. Only dynamic bodies have mass.
  float mass() const;
  void SetMass(float mass);
  bool useAutoMass() const { return useAutoMass_; }
  void SetUseAutoMass(bool on);

  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);
  float linearDrag() const { return linearDrag_; }
  void SetLinearDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool fixedRotation() const { return fixedRotation_; }
  void SetFixedRotation(bool fixed);

  // World units per second; set before the body exists, it is the starting velocity.
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  // Degrees per second, counter-clockwise.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);

  // The body's pose in the physics world (the object's, before the body exists).
  Vec2 position() const;
  float rotation() const;

  // Act only while the body is in the world (enabled on an active object); they wake it.
  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
  bool IsAwake() const;
  void WakeUp();
  void Sleep();

  // True while the body is in the physics world.
  bool isSimulated() const { return sim_.body != nullptr; }
  // The Box2D body while simulated (else null), for joints; it belongs to the physics world.
  b2Body* native() const { return sim_.body; }

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Fields<Rigidbody2D>& f);

 private:
  friend class PhysicsWorld;
  // Simulation state: a copy of the component starts without it.
  struct Sim {
    b2Body* body = nullptr;
    bool registered = false;
    bool massDirty = true;
    Vec2 cachedPosition;  // the object's world pose as last seen or written
    float cachedRotation = 0;
    Sim() = default;
    Sim(const Sim&) {}
    Sim& operator=(const Sim&) { return *this; }
  };

  RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
  float mass_ = 1;
  bool useAutoMass_ = false;
  float gravityScale_ = 1;
  float linearDrag_ = 0;
  float angularDrag_ = 0.05f;
  bool fixedRotation_ = false;
  Vec2 velocity_;              // used until the body exists, and kept when it leaves
  float angularVelocity_ = 0;  // degrees per second, likewise
  Sim sim_;
};

}  // namespace pel
