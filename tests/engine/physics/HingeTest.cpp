// A body pinned by HingeJoint2D turns about its pin and never falls away from it; unpinned (the
// component disabled or destroyed, the body gone) it falls like any other body.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsFixture.h"
#include "engine/physics/HingeJoint2D.h"

namespace pel::test {
namespace {

class Hinge : public PhysicsTest {
 protected:
  // A 4 x 0.2 plank centred at (0, 2), pinned at its centre, with a crate dropped on its right end.
  GameObject* Lever(HingeJoint2D** hinge) {
    GameObject* plank = Object("Plank", {0, 2});
    Body(plank);
    Box(plank, {4, 0.2f});
    *hinge = plank->AddComponent<HingeJoint2D>();
    GameObject* crate = Object("Crate", {1.6f, 3});
    Body(crate);
    Box(crate, {0.4f, 0.4f});
    return plank;
  }
};

TEST_F(Hinge, ALeverTurnsAboutItsPinUnderALoadOnOneEnd) {
  Ground(0);
  HingeJoint2D* hinge = nullptr;
  GameObject* plank = Lever(&hinge);
  Frames(90);
  ASSERT_TRUE(hinge->isPinned());
  EXPECT_NEAR(hinge->worldAnchor().x, 0.f, 1e-4f);
  EXPECT_NEAR(hinge->worldAnchor().y, 2.f, 1e-4f);
  const Vec2 at = plank->transform().position().xy();
  EXPECT_NEAR(at.x, 0.f, 0.02f) << "the pin holds the centre";
  EXPECT_NEAR(at.y, 2.f, 0.02f);
  // The loaded right end went down: the plank turned clockwise.
  const float r = plank->transform().rotation();
  EXPECT_LT(std::remainder(r, 360.f), -10.f) << "rotation " << r;
}

TEST_F(Hinge, AnUnpinnedPlankFalls) {
  Ground(0);
  HingeJoint2D* hinge = nullptr;
  GameObject* plank = Lever(&hinge);
  Frames(10);
  ASSERT_TRUE(hinge->isPinned());
  hinge->SetEnabled(false);
  Frames(1);
  EXPECT_FALSE(hinge->isPinned());
  Frames(120);
  EXPECT_LT(plank->transform().position().y, 0.5f) << "it fell to the ground";
}

}  // namespace
}  // namespace pel::test
