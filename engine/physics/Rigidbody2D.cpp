/*
 * Keeps a body's settings in members and passes changes on to its Box2D body while there is one.
 * Enabling adds the component to the PhysicsWorld and disabling removes it; sim_.body is not
 * assigned here, so each access checks it for null. Velocity and pose are read from Box2D when the
 * body exists, otherwise from the members or the transform. Changes that affect type or mass go
 * through the world instead of straight to Box2D.
 */
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>

#include <box2d/box2d.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"

namespace pel {

// Find never creates a world, so a component destroyed late does not bring a new one into being.
Rigidbody2D::~Rigidbody2D() {
  if (sim_.registered)
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->Remove(this);
}

// The members are updated before the world is told, so it finds the new type in place. Only the
// stored velocities are cleared here; the live body is left to BodyTypeChanged.
void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  if (type == bodyType_) return;
  bodyType_ = type;
  if (type != RigidbodyType2D::Dynamic) {
    // A kinematic body keeps still until given a velocity; a static one never moves.
    velocity_ = {};
    angularVelocity_ = 0;
  }
  if (sim_.body)
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->BodyTypeChanged(this);
}

// With auto mass on but no body yet, there is nothing to measure and the authored mass is
// returned.
float Rigidbody2D::mass() const {
  if (bodyType_ != RigidbodyType2D::Dynamic) return 0;
  if (useAutoMass_ && sim_.body) return sim_.body->GetMass();
  return mass_;
}

void Rigidbody2D::SetMass(float mass) {
  // Box2D needs a positive mass on a dynamic body.
  mass_ = std::max(mass, 1e-4f);
  // Set even without a body, so the change stays marked until one exists.
  sim_.massDirty = true;
  if (sim_.body)
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->ApplyMass(this);
}

// mass_ is left alone, so switching auto mass off again brings back the earlier value.
void Rigidbody2D::SetUseAutoMass(bool on) {
  if (on == useAutoMass_) return;
  useAutoMass_ = on;
  sim_.massDirty = true;
  if (sim_.body)
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->ApplyMass(this);
}

void Rigidbody2D::SetGravityScale(float scale) {
  gravityScale_ = scale;
  if (sim_.body) {
    sim_.body->SetGravityScale(scale);
    // Box2D does not simulate a sleeping body, so without this a resting one would ignore the new
    // scale until something else woke it.
    sim_.body->SetAwake(true);
  }
}

void Rigidbody2D::SetLinearDrag(float drag) {
  linearDrag_ = std::max(0.f, drag);
  if (sim_.body) sim_.body->SetLinearDamping(linearDrag_);
}

void Rigidbody2D::SetAngularDrag(float drag) {
  angularDrag_ = std::max(0.f, drag);
  if (sim_.body) sim_.body->SetAngularDamping(angularDrag_);
}

// ApplyMass has to come second: Box2D's reset computes the mass from the fixtures' densities and
// would overwrite a mass applied before it.
void Rigidbody2D::SetFixedRotation(bool fixed) {
  if (fixed == fixedRotation_) return;
  fixedRotation_ = fixed;
  if (sim_.body) {
    sim_.body->SetFixedRotation(fixed);  // resets the mass data
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->ApplyMass(this);
  }
}

Vec2 Rigidbody2D::velocity() const {
  if (!sim_.body) return velocity_;
  b2Vec2 v = sim_.body->GetLinearVelocity();
  return {v.x, v.y};
}

// A static body ignores the call altogether; nothing is stored for a later change of type.
void Rigidbody2D::SetVelocity(Vec2 v) {
  if (bodyType_ == RigidbodyType2D::Static) return;
  velocity_ = v;
  if (sim_.body) sim_.body->SetLinearVelocity({v.x, v.y});
}

float Rigidbody2D::angularVelocity() const {
  if (!sim_.body) return angularVelocity_;
  return sim_.body->GetAngularVelocity() * kRad2Deg;
}

// Degrees outside, radians in Box2D: 180 is stored as 180 and passed on as about 3.14.
void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (bodyType_ == RigidbodyType2D::Static) return;
  angularVelocity_ = degreesPerSecond;
  if (sim_.body) sim_.body->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}

Vec2 Rigidbody2D::position() const {
  if (!sim_.body) return gameObject() ? transform().position().xy() : Vec2{};
  b2Vec2 p = sim_.body->GetPosition();
  return {p.x, p.y};
}

// Box2D does not wrap its angle, so a body that has spun one and a half turns can report 540.
float Rigidbody2D::rotation() const {
  if (!sim_.body) return gameObject() ? transform().rotation() : 0.f;
  return sim_.body->GetAngle() * kRad2Deg;
}

// Without a body the push is dropped, not queued. An impulse changes velocity at once, a force
// over the step: on mass 2, an impulse of 10 adds 5 units per second, a force of 10 over 0.02 s
// adds 0.1.
void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
  if (!sim_.body) return;
  if (mode == ForceMode2D::Impulse) sim_.body->ApplyLinearImpulseToCenter({force.x, force.y}, true);
  else sim_.body->ApplyForceToCenter({force.x, force.y}, true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (!sim_.body) return;
  if (mode == ForceMode2D::Impulse) sim_.body->ApplyAngularImpulse(torque, true);
  else sim_.body->ApplyTorque(torque, true);
}

bool Rigidbody2D::IsAwake() const { return sim_.body && sim_.body->IsAwake(); }

void Rigidbody2D::WakeUp() {
  if (sim_.body) sim_.body->SetAwake(true);
}

// Box2D zeroes the velocities of a body put to sleep, so WakeUp does not resume its earlier
// motion.
void Rigidbody2D::Sleep() {
  if (sim_.body) sim_.body->SetAwake(false);
}

// Get creates the world if this is the first body; OnDisable uses Find, as without a world there
// is nothing to leave.
void Rigidbody2D::OnEnable() { PhysicsWorld::Get().Add(this); }

void Rigidbody2D::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Find()) w->Remove(this);
}

// The strings are the authored JSON keys. sim_ is left out because it is runtime state.
void Rigidbody2D::Reflect(Fields<Rigidbody2D>& f) {
  f.Add("bodyType", &Rigidbody2D::bodyType_)
      .Add("mass", &Rigidbody2D::mass_)
      .Add("useAutoMass", &Rigidbody2D::useAutoMass_)
      .Add("linearDrag", &Rigidbody2D::linearDrag_)
      .Add("angularDrag", &Rigidbody2D::angularDrag_)
      .Add("gravityScale", &Rigidbody2D::gravityScale_)
      .Add("fixedRotation", &Rigidbody2D::fixedRotation_)
      .Add("velocity", &Rigidbody2D::velocity_)
      .Add("angularVelocity", &Rigidbody2D::angularVelocity_);
}

}  // namespace pel
