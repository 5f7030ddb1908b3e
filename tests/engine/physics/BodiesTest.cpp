/*
 * Runs Box2D through the engine's body and collider components and checks where objects end up
 * after a number of frames. Colliders without an enabled body above them are static; with one they
 * move along with it. Positions flow both ways: moving an object places its body, and each step
 * writes the body's position and angle back to the object. Several tests therefore change a
 * setting, run at least one frame and only then read the result. Sixty frames are one second, so
 * distances follow directly from the speeds that are set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <box2d/box2d.h>

#include "PhysicsFixture.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace pel::test {
namespace {

class Bodies : public PhysicsTest {
 protected:
  // The mass Box2D simulates the body with.
  static float SimulatedMass(const Rigidbody2D* rb) {
    // Box2D's own body list is searched for the body whose user data is the component's address,
    // so the result does not depend on what Rigidbody2D reports.
    for (b2Body* b = PhysicsWorld::Get().native().GetBodyList(); b; b = b->GetNext())
      if (b->GetUserData().pointer == reinterpret_cast<uintptr_t>(rb)) return b->GetMass();
    // No body has a negative mass, so a component without a simulated body fails any mass check
    // instead of passing as 0.
    return -1;
  }
};

struct CupCase {
  std::string name;
  bool clockwise;
  float rotation;  // of the cup object, degrees
  Vec2 scale;
};

class CupHoldsBall : public Bodies, public ::testing::WithParamInterface<CupCase> {};

// The cup is one concave path; only its split into convex pieces lets the ball sit inside the
// notch instead of resting on a hull across the top.
TEST_P(CupHoldsBall, ABallDroppedIntoAConcaveCupStaysInside) {
  const CupCase& c = GetParam();
  Ground(-1);
  // The cup gets no body, so it stays fixed and the ball alone moves.
  GameObject* cup = Object("Cup", {0, 0});
  cup->transform().SetLocalRotation(c.rotation);
  cup->transform().SetLocalScale({c.scale.x, c.scale.y, 1});
  std::vector<Vec2> outline = CupOutline();
  if (c.clockwise) outline = std::vector<Vec2>(outline.rbegin(), outline.rend());
  auto* collider = Polygon(cup, outline);
  // The start point is given in the cup's own space, so it lies above the opening in each case; in
  // the mirrored cup, 0.3 becomes -0.3 in the world.
  GameObject* ball = Object("Ball", cup->transform().TransformPoint(Vec2{0.3f, 6}));
  auto* body = Body(ball);
  Circle(ball, 0.4f);
  Frames(240);
  // A floor and two walls cannot be covered by fewer than three convex pieces without closing the
  // notch.
  EXPECT_GE(collider->shapeCount(), 3);
  // Measuring in the cup's space lets one set of bounds serve all cases. Multiplying by the scale
  // turns the height back into world units: at scale 1 the floor at 0.5 plus the radius 0.4 puts
  // the ball's centre at 0.9.
  Vec2 local = cup->transform().InverseTransformPoint(ball->transform().position().xy());
  EXPECT_GT(local.x, -1.5f);
  EXPECT_LT(local.x, 1.5f);
  // On the inner floor (0.5), not on a lid across the top (3).
  EXPECT_NEAR(local.y * std::abs(c.scale.y), 0.5f * std::abs(c.scale.y) + 0.4f, 0.05f);
  EXPECT_LT(body->velocity().Length(), 0.05f);
}

// Mirroring with a negative x scale also reverses the direction in which the outline runs, so it
// tests the winding in the world and not just in the path.
INSTANTIATE_TEST_SUITE_P(Cups, CupHoldsBall,
                         ::testing::Values(CupCase{"CounterClockwise", false, 0, {1, 1}},
                                           CupCase{"Clockwise", true, 0, {1, 1}},
                                           CupCase{"Mirrored", false, 0, {-1, 1}}),
                         [](const ::testing::TestParamInfo<CupCase>& p) { return p.param.name; });

// What the game does with a drawing: a kinematic body whose disabled polygon collider follows
// the stroke, then made dynamic with the collider on once the stroke is done.
TEST_F(Bodies, ADrawnOutlineBecomesASolidBodyThatFallsAndCarriesABall) {
  Ground(-3);
  GameObject* shape = Object("Shape", {0, 0}, -3);
  auto* body = Body(shape);
  auto* collider = shape->AddComponent<PolygonCollider2D>();
  body->SetIsKinematic(true);
  collider->SetEnabled(false);
  std::vector<Vec2> drawn = DrawnCup(100);
  // The path is replaced by a longer prefix each frame, from 2 points up to 100, so the collider
  // also has to accept outlines too short to enclose an area.
  for (std::size_t n = 2; n <= drawn.size(); ++n) {
    collider->SetPath(0, std::vector<Vec2>(drawn.begin(), drawn.begin() + long(n)));
    Frames(1);
  }
  EXPECT_EQ(collider->GetTotalPointCount(), 100);
  EXPECT_EQ(shape->transform().position(), Vec3(0, 0, -3)) << "a kinematic body without speed stays put";
  // The point lies inside the cup's floor, whose top is at 0.5, so it would be found if the
  // collider were on.
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0.25f}), nullptr) << "a disabled collider is not found";

  body->SetIsKinematic(false);
  collider->SetEnabled(true);
  GameObject* ball = Object("Ball", {0, 1.5f});
  Body(ball);
  Circle(ball, 0.4f);
  Frames(240);
  EXPECT_GT(collider->shapeCount(), 3);
  EXPECT_LT(collider->shapeCount(), 60) << "the drawn outline should merge into few pieces";
  // The cup fell 3 units onto the ground and the ball is still in it, on its floor.
  Vec3 at = shape->transform().position();
  EXPECT_NEAR(at.y, -3, 0.1f);
  EXPECT_FLOAT_EQ(at.z, -3) << "the body keeps the object's z";
  EXPECT_NEAR(shape->transform().rotation(), 0, 2);
  Vec2 inCup = shape->transform().InverseTransformPoint(ball->transform().position().xy());
  // Floor height 0.5 plus radius 0.4 gives 0.9 again, now in the space of a cup that has itself
  // fallen.
  EXPECT_NEAR(inCup.y, 0.9f, 0.1f);
  EXPECT_LT(std::abs(inCup.x), 1.5f);
  // This point is in the left wall, beyond the inner edge at -1.5, so the walls are solid and the
  // query returns the component that owns the pieces.
  EXPECT_EQ(Physics2D::OverlapPoint(shape->transform().TransformPoint(Vec2{-1.75f, 1.5f})), collider);
}

TEST_F(Bodies, KinematicSwitchStopsAndReleasesTheBody) {
  GameObject* o = Object("Box", {0, 10});
  auto* body = Body(o);
  Box(o, {1, 1});
  Frames(30);
  float fallen = o->transform().position().y;
  EXPECT_LT(fallen, 10 - 1.0f);
  body->SetIsKinematic(true);
  // The speed gained in the fall is dropped by the switch itself, before another frame runs;
  // otherwise the body would drift on, since a kinematic body moves by its velocity.
  EXPECT_EQ(body->velocity(), Vec2(0, 0));
  Frames(30);
  EXPECT_FLOAT_EQ(o->transform().position().y, fallen);
  body->SetVelocity({1, 0});
  Frames(60);
  EXPECT_NEAR(o->transform().position().x, 1, 0.02f) << "a kinematic body moves by its velocity only";
  EXPECT_FLOAT_EQ(o->transform().position().y, fallen);
  body->SetIsKinematic(false);
  Frames(30);
  EXPECT_LT(o->transform().position().y, fallen - 1.0f);
}

TEST_F(Bodies, MovingTheObjectTeleportsTheBodyAndStepsWriteBack) {
  GameObject* o = Object("Box", {0, 0});
  auto* body = Body(o);
  // With no gravity and no angular drag the speeds stay constant, so the end can be worked out: x
  // is 5 + 6 * 1 = 11 and the angle 30 + 90 * 1 = 120.
  body->SetGravityScale(0);
  body->SetAngularDrag(0);
  Box(o, {1, 1});
  Frames(1);
  o->transform().SetLocalPosition({5, 7, 2});
  o->transform().SetLocalRotation(30);
  Frames(1);
  EXPECT_NEAR(body->position().x, 5, 1e-4f);
  EXPECT_NEAR(body->position().y, 7, 1e-4f);
  EXPECT_NEAR(body->rotation(), 30, 1e-3f);
  body->SetAngularVelocity(90);
  body->SetVelocity({6, 0});
  Frames(60);
  EXPECT_NEAR(o->transform().position().x, 11, 0.01f);
  EXPECT_NEAR(o->transform().rotation(), 120, 0.5f);
  // The simulation has only two dimensions, so writing back must leave the object's z alone.
  EXPECT_FLOAT_EQ(o->transform().position().z, 2);
}

TEST_F(Bodies, MassIsSetOrComesFromAreaAndDensity) {
  GameObject* big = Object("Big", {0, 0});
  auto* bigBody = Body(big);
  Box(big, {2, 2});
  bigBody->SetMass(3);
  GameObject* small = Object("Small", {5, 0});
  auto* smallBody = Body(small);
  auto* smallBox = Box(small, {1, 0.5f});
  smallBody->SetMass(3);
  GameObject* autoMass = Object("Auto", {10, 0});
  auto* autoBody = Body(autoMass);
  auto* autoBox = Box(autoMass, {2, 1});
  autoBox->SetDensity(2);
  autoBody->SetUseAutoMass(true);
  // Masses are read after a frame, once from the component and once from Box2D, so a value that
  // never reached the simulation would show.
  Frames(1);
  EXPECT_FLOAT_EQ(bigBody->mass(), 3);
  EXPECT_FLOAT_EQ(SimulatedMass(bigBody), 3);
  EXPECT_FLOAT_EQ(SimulatedMass(smallBody), 3) << "the set mass, whatever the collider's size";
  EXPECT_NEAR(autoBody->mass(), 4, 1e-3f) << "area 2 at density 2";
  EXPECT_NEAR(SimulatedMass(autoBody), 4, 1e-3f);
  // Growing the collider keeps a set mass and grows an automatic one.
  smallBox->SetSize({4, 4});
  // The new area is 4 at density 2, so the automatic mass doubles from 4 to 8.
  autoBox->SetSize({4, 1});
  Frames(1);
  EXPECT_FLOAT_EQ(SimulatedMass(smallBody), 3);
  EXPECT_NEAR(SimulatedMass(autoBody), 8, 1e-3f);
  EXPECT_FLOAT_EQ(smallBody->mass(), 3);
}

TEST_F(Bodies, AChildColliderMovesOntoANewBodyAndBackToStatic) {
  GameObject* parent = Object("Parent", {0, 5});
  GameObject* child = rt().CreateObject("Child", &parent->transform());
  auto* collider = Box(child, {1, 1});
  Frames(1);
  // With no body on the object or its parent, the collider still has its shape, but as a static
  // one.
  EXPECT_EQ(collider->attachedRigidbody(), nullptr);
  EXPECT_EQ(collider->shapeCount(), 1);
  auto* body = Body(parent);
  Frames(30);
  EXPECT_EQ(collider->attachedRigidbody(), body);
  EXPECT_LT(child->transform().position().y, 4.5f) << "the child falls with its new body";
  float y = child->transform().position().y;
  // Disabling the body must hand the collider back as a static one with its single shape, at the
  // height reached in the fall.
  body->SetEnabled(false);
  Frames(10);
  EXPECT_EQ(collider->attachedRigidbody(), nullptr);
  EXPECT_EQ(collider->shapeCount(), 1);
  EXPECT_FLOAT_EQ(child->transform().position().y, y) << "a static collider stays where it was left";
}

TEST_F(Bodies, ADegenerateOutlineCollidesNowhereAndIsReportedOnce) {
  GameObject* o = Object("Flat", {0, 0});
  // All four points lie on one line, so the outline encloses no area and gives no convex piece.
  auto* collider = Polygon(o, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  Frames(3);
  EXPECT_EQ(collider->shapeCount(), 0);
  // Three frames have passed, so one message shows that the report is not repeated on each step.
  EXPECT_EQ(log_->Count("[Physics] collider on 'Flat' has no usable piece"), 1);
  // A usable path must bring the same collider back to life, without a new component.
  collider->SetPath(0, CupOutline());
  Frames(1);
  EXPECT_GT(collider->shapeCount(), 0);
  // A new empty collider is silent: nothing was meant to collide yet.
  auto* empty = Object("Empty", {0, 0})->AddComponent<PolygonCollider2D>();
  Frames(1);
  EXPECT_EQ(empty->shapeCount(), 0);
  EXPECT_EQ(log_->Count("[Physics] collider on 'Empty'"), 0);
}

}  // namespace
}  // namespace pel::test
