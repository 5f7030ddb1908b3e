#include <gtest/gtest.h>

#include <string>

#include "PhysicsFixture.h"
#include "engine/physics/Physics2D.h"

namespace pel::test {
namespace {

class Queries : public PhysicsTest {};

TEST_F(Queries, TheColliderAtAPointIsTheNearestToTheCamera) {
  // Three overlapping colliders at the origin: a far box, a near trigger circle, a middle cup.
  GameObject* far = Object("Far", {0, 0}, 5);
  auto* farBox = Box(far, {10, 10});
  GameObject* nearObj = Object("Near", {0, 0}, -3);
  auto* nearCircle = Circle(nearObj, 1, true);
  GameObject* cup = Object("Cup", {0, -1}, 0);
  auto* cupCollider = Polygon(cup, CupOutline());

  struct Probe {
    Vec2 at;
    std::vector<Collider2D*> expected;
  };
  std::vector<Probe> probes{
      {{0, 0}, {nearCircle, farBox}},                    // inside the cup's notch: the cup is not there
      {{0, -0.75f}, {nearCircle, cupCollider, farBox}},  // on the cup's floor
      {{1.75f, 1}, {cupCollider, farBox}},               // in the cup's right wall
      {{4, 4}, {farBox}},
      {{5, 5}, {farBox}},  // on the box's corner
      {{6, 0}, {}},
  };
  for (auto& p : probes) {
    EXPECT_EQ(Physics2D::OverlapPointAll(p.at), p.expected) << "at " << p.at.x << "," << p.at.y;
    EXPECT_EQ(Physics2D::OverlapPoint(p.at), p.expected.empty() ? nullptr : p.expected.front());
  }
  // Inactive, disabled and masked-out colliders are not there; a moved object is found where
  // it is now, before any step.
  nearCircle->SetEnabled(false);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), farBox);
  far->SetActive(false);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
  cup->transform().SetLocalPosition({20, 0, 0});
  EXPECT_EQ(Physics2D::OverlapPoint({21.75f, 2}), cupCollider);
  cup->SetLayer(3);
  EXPECT_EQ(Physics2D::OverlapPoint({21.75f, 2}, ~(1 << 3)), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({21.75f, 2}, 1 << 3), cupCollider);
}

TEST_F(Queries, ContainmentAndBoundsFollowTheObjectsTransform) {
  GameObject* parent = Object("Parent", {10, 0});
  parent->transform().SetLocalRotation(90);
  parent->transform().SetLocalScale({2, 2, 1});
  GameObject* child = rt().CreateObject("Child", &parent->transform());
  auto* box = Box(child, {1, 2});
  box->SetOffset({1, 0});
  // Local box x in [0.5, 1.5], y in [-1, 1]; scaled by 2 and turned by 90 degrees about (10, 0).
  Bounds2D b = box->bounds();
  EXPECT_NEAR(b.min.x, 8, 1e-4f);
  EXPECT_NEAR(b.max.x, 12, 1e-4f);
  EXPECT_NEAR(b.min.y, 1, 1e-4f);
  EXPECT_NEAR(b.max.y, 3, 1e-4f);
  EXPECT_TRUE(box->OverlapPoint({10, 2}));
  EXPECT_FALSE(box->OverlapPoint({10, 0.5f}));
  EXPECT_FALSE(box->OverlapPoint({13, 2}));
  // A disabled collider still answers for its geometry.
  box->SetEnabled(false);
  EXPECT_TRUE(box->OverlapPoint({10, 2}));
  // A circle's world radius takes the larger scale.
  auto* circle = Circle(Object("Ellipse", {0, 0}), 1);
  circle->transform().SetLocalScale({3, 0.5f, 1});
  EXPECT_TRUE(circle->OverlapPoint({0, 2.9f}));
  EXPECT_FALSE(circle->OverlapPoint({0, 3.1f}));
  EXPECT_NEAR(circle->bounds().size().x, 6, 1e-4f);
  // No pieces: an empty box at the object.
  auto* empty = Object("Empty", {4, 5})->AddComponent<PolygonCollider2D>();
  EXPECT_EQ(empty->bounds().min, Vec2(4, 5));
  EXPECT_EQ(empty->bounds().max, Vec2(4, 5));
  EXPECT_FALSE(empty->OverlapPoint({4, 5}));
}

TEST_F(Queries, PathsCanBeSeveralSeparateSolids) {
  auto* c = Object("Two", {0, 0})->AddComponent<PolygonCollider2D>();
  c->SetPathCount(2);
  c->SetPath(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  c->SetPath(1, {{3, 0}, {3, 1}, {4, 1}, {4, 0}});  // clockwise
  EXPECT_TRUE(c->OverlapPoint({0.5f, 0.5f}));
  EXPECT_TRUE(c->OverlapPoint({3.5f, 0.5f}));
  EXPECT_FALSE(c->OverlapPoint({2, 0.5f}));
  EXPECT_EQ(c->GetTotalPointCount(), 8);
  Frames(1);
  EXPECT_EQ(c->shapeCount(), 2);
  // Out of range: logged, nothing changes.
  c->SetPath(2, {{9, 9}, {10, 9}, {10, 10}});
  EXPECT_TRUE(c->GetPath(5).empty());
  EXPECT_EQ(log_->Count("[Physics] PolygonCollider2D on 'Two'"), 2);
  c->SetPathCount(1);
  EXPECT_FALSE(c->OverlapPoint({3.5f, 0.5f}));
}

}  // namespace
}  // namespace pel::test
