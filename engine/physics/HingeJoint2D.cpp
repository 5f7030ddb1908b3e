/*
 * Holds a body in place with a Box2D revolute joint between it and a static, shapeless ground body
 * made at the anchor. Enabling and the first frame both lead to Pin, and disabling and destruction
 * both lead to Unpin, so each must bear being called twice. Box2D frees a joint along with either
 * of its bodies, so the stored pointers are looked up in the world's lists before use.
 */
#include "engine/physics/HingeJoint2D.h"

#include <box2d/box2d.h>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace pel {
namespace {

bool JointAlive(b2World& world, const b2Joint* joint) {
  for (const b2Joint* j = world.GetJointList(); j; j = j->GetNext())
    if (j == joint) return true;
  return false;
}

bool BodyAlive(b2World& world, const b2Body* body) {
  for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext())
    if (b == body) return true;
  return false;
}

}  // namespace

void HingeJoint2D::Reflect(Fields<HingeJoint2D>& f) { f.Add("anchor", &HingeJoint2D::anchor); }

bool HingeJoint2D::isPinned() const {
  PhysicsWorld* world = PhysicsWorld::Find();
  // The ground check matters because a freed joint's address may be reused by another joint.
  return world && joint_ && JointAlive(world->native(), joint_) && joint_->GetBodyA() == ground_;
}

void HingeJoint2D::OnEnable() { Pin(); }

void HingeJoint2D::Start() { Pin(); }

void HingeJoint2D::OnDisable() { Unpin(); }

void HingeJoint2D::OnDestroy() { Unpin(); }

void HingeJoint2D::Pin() {
  if (isPinned()) return;
  // The body may have gone and taken only the joint; this clears the ground body left behind.
  Unpin();
  auto* body = gameObject()->GetComponent<Rigidbody2D>();
  if (!body || !body->native()) return;  // tried again at the first frame
  if (body->bodyType() != RigidbodyType2D::Dynamic)
    Debug::LogWarning("[Physics] HingeJoint2D on " + gameObject()->name() +
                      ": the body is not dynamic, so it cannot turn");
  b2World& world = PhysicsWorld::Get().native();
  worldAnchor_ = transform().TransformPoint(Vec3{anchor.x, anchor.y, 0}).xy();
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position = {worldAnchor_.x, worldAnchor_.y};
  ground_ = world.CreateBody(&def);
  b2RevoluteJointDef joint;
  joint.Initialize(ground_, body->native(), {worldAnchor_.x, worldAnchor_.y});
  joint_ = world.CreateJoint(&joint);
}

void HingeJoint2D::Unpin() {
  PhysicsWorld* world = PhysicsWorld::Find();
  if (world) {
    b2World& w = world->native();
    // The joint goes first, since destroying the ground body would free it too.
    if (joint_ && JointAlive(w, joint_)) w.DestroyJoint(joint_);
    if (ground_ && BodyAlive(w, ground_)) w.DestroyBody(ground_);
  }
  joint_ = nullptr;
  ground_ = nullptr;
}

}  // namespace pel
