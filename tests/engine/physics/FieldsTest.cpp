/*
 * Builds physics objects from JSON text or by copying a live object, then checks them in two ways:
 * through component getters and through the physics world with point queries. Authored values can
 * be read back straight after Instantiate. Fixtures are different: they are made in a step, so a
 * test runs Frames(1) before it counts shapes.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace pel::test {
namespace {

class PhysicsFields : public PhysicsTest {};

// The path lists the same eight points as CupOutline(), so the test can compare the whole outline.
const char* kCrate = R"({
  "name": "Crate", "position": [0, 4, 0],
  "components": [
    {"type": "Rigidbody2D", "bodyType": 1, "mass": 2.5, "gravityScale": 0.5, "linearDrag": 0.2,
     "angularDrag": 0.3, "fixedRotation": true, "useAutoMass": false},
    {"type": "PolygonCollider2D", "isTrigger": true, "offset": [0.5, 0], "friction": 0.1,
     "bounciness": 0.25, "density": 3,
     "paths": [[[-2, 0], [2, 0], [2, 3], [1.5, 3], [1.5, 0.5], [-1.5, 0.5], [-1.5, 3], [-2, 3]]]}
  ],
  "children": [
    {"name": "Lid", "position": [0, 3.5],
     "components": [{"type": "BoxCollider2D", "size": [4, 0.5]}, {"type": "CircleCollider2D", "radius": 0.75}]}
  ]})";

TEST_F(PhysicsFields, TemplatesAuthorBodiesAndColliders) {
  auto tpl = Template::FromText(kCrate, "Crate.json", false);
  ASSERT_TRUE(tpl);
  EXPECT_EQ(tpl->errorCount(), 0);
  GameObject* crate = rt().Instantiate(*tpl);
  auto* body = crate->GetComponent<Rigidbody2D>();
  auto* poly = crate->GetComponent<PolygonCollider2D>();
  ASSERT_TRUE(body && poly);
  EXPECT_EQ(body->bodyType(), RigidbodyType2D::Kinematic);
  EXPECT_FLOAT_EQ(body->gravityScale(), 0.5f);
  EXPECT_FLOAT_EQ(body->linearDrag(), 0.2f);
  EXPECT_FLOAT_EQ(body->angularDrag(), 0.3f);
  EXPECT_TRUE(body->fixedRotation());
  EXPECT_TRUE(poly->isTrigger());
  EXPECT_EQ(poly->offset(), Vec2(0.5f, 0));
  EXPECT_FLOAT_EQ(poly->friction(), 0.1f);
  EXPECT_FLOAT_EQ(poly->bounciness(), 0.25f);
  EXPECT_FLOAT_EQ(poly->density(), 3);
  EXPECT_EQ(poly->GetPath(0), CupOutline());
  GameObject* lid = crate->transform().Find("Lid")->gameObject();
  EXPECT_EQ(lid->GetComponent<BoxCollider2D>()->size(), Vec2(4, 0.5f));
  EXPECT_FLOAT_EQ(lid->GetComponent<CircleCollider2D>()->radius(), 0.75f);
  // The mass is read after the switch from Kinematic to Dynamic, so the authored 2.5 must survive
  // the change of type.
  body->SetBodyType(RigidbodyType2D::Dynamic);
  EXPECT_FLOAT_EQ(body->mass(), 2.5f);
  // The authored geometry is what the world uses: the offset moves the cup's wall.
  Frames(1);
  // The right wall spans x 1.5 to 2 in the path and 2 to 2.5 with the offset of 0.5, so local x
  // 2.25 hits only if the offset is applied. TransformPoint is needed because the body, now
  // dynamic, may have moved.
  EXPECT_EQ(Physics2D::OverlapPoint(crate->transform().TransformPoint(Vec2{2.25f, 1})), poly);
  EXPECT_EQ(lid->GetComponent<BoxCollider2D>()->attachedRigidbody(), body);
}

TEST_F(PhysicsFields, AWrongFieldIsReportedWithItsPlace) {
  auto tpl = Template::FromText(R"({"name": "Bad", "components": [
      {"type": "CircleCollider2D", "radius": "large"}]})",
                                "Bad.json", false);
  ASSERT_TRUE(tpl);
  // A bad field does not cost the whole template: it is counted and logged, yet the object can
  // still be instantiated.
  EXPECT_GE(tpl->errorCount(), 1);
  EXPECT_GE(log_->Count("Bad.json at /components/0/radius"), 1);
  GameObject* o = rt().Instantiate(*tpl);
  EXPECT_FLOAT_EQ(o->GetComponent<CircleCollider2D>()->radius(), 0.5f) << "the default stays";
}

TEST_F(PhysicsFields, ACopyOfALiveObjectCopiesItsPathsButNotItsSimulation) {
  GameObject* shape = Object("Shape", {0, 0});
  auto* body = Body(shape);
  // Without gravity the shape stays at the origin, which the fixed world points queried below rely
  // on.
  body->SetGravityScale(0);
  auto* poly = shape->AddComponent<PolygonCollider2D>();
  poly->SetPath(0, DrawnCup(100));
  Frames(1);
  ASSERT_GT(poly->shapeCount(), 0);
  GameObject* copy = rt().Instantiate(*shape);
  copy->transform().SetLocalPosition({10, 0, 0});
  auto* copyPoly = copy->GetComponent<PolygonCollider2D>();
  EXPECT_EQ(copyPoly->GetPath(0), poly->GetPath(0));
  EXPECT_EQ(copyPoly->shapeCount(), 0) << "the copy's fixtures are its own, made at the next step";
  Frames(1);
  EXPECT_EQ(copyPoly->shapeCount(), poly->shapeCount());
  // The left wall spans x -2 to -1.5, so its middle in a copy moved by 10 is at 8.25.
  EXPECT_EQ(Physics2D::OverlapPoint({10 - 1.75f, 1.5f}), copyPoly);
  // Changing the copy leaves the original alone.
  copyPoly->SetPath(0, {{0, 0}, {1, 0}, {0, 1}});
  Frames(1);
  EXPECT_EQ(poly->GetTotalPointCount(), 100);
  // A triangle is a single piece, so a count of 1 also shows that the cup's old fixtures are gone.
  EXPECT_EQ(copyPoly->shapeCount(), 1);
  EXPECT_EQ(Physics2D::OverlapPoint({-1.75f, 1.5f}), poly);
}

TEST_F(PhysicsFields, ACopyThatLosesItsBodyAndColliderInTheSameFrameLeavesNoTrace) {
  // The dressing of a drawn shape: a copy under the body, stripped before any step.
  GameObject* shape = Object("Shape", {0, 0});
  Body(shape);
  Polygon(shape, CupOutline());
  Frames(1);
  std::size_t before = PhysicsWorld::Get().bodyCount();
  GameObject* layer = rt().Instantiate(*shape, &shape->transform());
  Destroy(layer->GetComponent<Rigidbody2D>());
  Destroy(layer->GetComponent<PolygonCollider2D>());
  Frames(1);
  EXPECT_EQ(PhysicsWorld::Get().bodyCount(), before);
  // Only the original's polygon is left; the layer object itself stays in place as a child, since
  // just its components were destroyed.
  EXPECT_EQ(PhysicsWorld::Get().colliders().size(), 1u);
  EXPECT_EQ(layer->transform().parent(), &shape->transform());
}

}  // namespace
}  // namespace pel::test
