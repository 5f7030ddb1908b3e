#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PhysicsFixture.h"
#include "engine/physics/PhysicsWorld.h"

namespace pel::test {
namespace {

class Contacts : public PhysicsTest {
 protected:
  // A static trigger zone with a log, and a floating ball inside it with a log of its own.
  void MakeZoneAndBall() {
    zone = Object("Zone", {0, 0});
    zoneCollider = Box(zone, {4, 4}, true);
    zoneLog = zone->AddComponent<ContactLog>();
    ball = Object("Ball", {0, 0});
    ballBody = Body(ball);
    ballBody->SetGravityScale(0);
    ballCollider = Circle(ball, 0.5f);
    ballLog = ball->AddComponent<ContactLog>();
  }
  GameObject *zone = nullptr, *ball = nullptr;
  BoxCollider2D* zoneCollider = nullptr;
  Rigidbody2D* ballBody = nullptr;
  CircleCollider2D* ballCollider = nullptr;
  ContactLog *zoneLog = nullptr, *ballLog = nullptr;
};

TEST_F(Contacts, TriggerReportsEnterThenStayOnEveryStepWhileOverlapped) {
  MakeZoneAndBall();
  Frames(1);
  EXPECT_EQ(zoneLog->Count("TriggerEnter Ball"), 1);
  EXPECT_EQ(ballLog->Count("TriggerEnter Zone"), 1);
  Frames(29);
  // One step per headless frame, and a stay on each, the step of the enter included.
  EXPECT_EQ(zoneLog->Count("TriggerStay Ball"), 30);
  EXPECT_EQ(ballLog->Count("TriggerStay Zone"), 30);
  for (long long f = 1; f <= 30; ++f) {
    int stays = 0;
    for (auto& e : zoneLog->entries) stays += e.frame == f && e.what == "TriggerStay Ball";
    EXPECT_EQ(stays, 1) << "frame " << f;
  }
  EXPECT_EQ(zoneLog->CountPrefix("TriggerExit"), 0);
  EXPECT_EQ(zoneLog->CountPrefix("Collision"), 0) << "a trigger pair is no collision";
}

TEST_F(Contacts, StaysContinueWhileTheBodySleepsInTheZone) {
  MakeZoneAndBall();
  Frames(1);
  ballBody->Sleep();
  Frames(10);
  EXPECT_FALSE(ballBody->IsAwake());
  EXPECT_EQ(zoneLog->Count("TriggerStay Ball"), 11);
}

struct Ending {
  std::string name;
  std::function<void(Contacts&, GameObject* ball, Collider2D* collider)> end;
  bool atOnce;  // the exit comes before the call returns (otherwise by the end of the frame)
};

class ContactEndings : public Contacts, public ::testing::WithParamInterface<Ending> {};

// However the ball's collider leaves, the zone hears one exit, and no stay after it.
TEST_P(ContactEndings, TheOtherSideHearsOneExitAndNoMoreStays) {
  MakeZoneAndBall();
  Frames(3);
  ASSERT_EQ(zoneLog->Count("TriggerStay Ball"), 3);
  GetParam().end(*this, ball, ballCollider);
  if (GetParam().atOnce) {
    EXPECT_EQ(zoneLog->Count("TriggerExit Ball"), 1) << "the exit must come at once";
  }
  Frames(1);
  EXPECT_EQ(zoneLog->Count("TriggerExit Ball"), 1);
  Frames(5);
  EXPECT_EQ(zoneLog->Count("TriggerExit Ball"), 1);
  EXPECT_EQ(zoneLog->Count("TriggerStay Ball"), 3 + (GetParam().atOnce ? 0 : 1));
  EXPECT_EQ(zoneLog->Count("TriggerEnter Ball"), 1);
  // The exit is the last thing the zone heard of the ball.
  EXPECT_EQ(zoneLog->entries.back().what, "TriggerExit Ball");
  EXPECT_EQ(PhysicsWorld::Get().touchingPairCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ContactEndings,
    ::testing::Values(
        Ending{"ColliderDisabled", [](Contacts&, GameObject*, Collider2D* c) { c->SetEnabled(false); }, true},
        Ending{"ObjectDeactivated", [](Contacts&, GameObject* b, Collider2D*) { b->SetActive(false); }, true},
        Ending{"ObjectDestroyed", [](Contacts&, GameObject* b, Collider2D*) { Destroy(b); }, false},
        Ending{"ColliderDestroyed", [](Contacts&, GameObject*, Collider2D* c) { Destroy(c); }, false},
        Ending{"ParentDeactivated",
               [](Contacts&, GameObject* b, Collider2D*) {
                 GameObject* holder = Runtime::Current().CreateObject("Holder");
                 b->transform().SetParent(&holder->transform());
                 holder->SetActive(false);
               },
               true}),
    [](const ::testing::TestParamInfo<Ending>& p) { return p.param.name; });

TEST_F(Contacts, AReenabledColliderEntersAgain) {
  MakeZoneAndBall();
  Frames(2);
  ballCollider->SetEnabled(false);
  Frames(2);
  ballCollider->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(zoneLog->Count("TriggerEnter Ball"), 2);
  EXPECT_EQ(zoneLog->Count("TriggerExit Ball"), 1);
}

TEST_F(Contacts, LeavingTheZoneByMovingGivesExitAfterTheStep) {
  MakeZoneAndBall();
  Frames(2);
  ball->transform().SetLocalPosition({10, 0, 0});  // game code moves it: a teleport
  Frames(1);
  EXPECT_EQ(zoneLog->Count("TriggerExit Ball"), 1);
  EXPECT_EQ(zoneLog->Count("TriggerStay Ball"), 2);
}

TEST_F(Contacts, SwitchingToTriggerEndsTheSolidContactAndBeginsATriggerOne) {
  Ground();
  GameObject* box = Object("Box", {0, 0.5f});
  Body(box);
  auto* collider = Box(box, {1, 1});
  auto* log = box->AddComponent<ContactLog>();
  Frames(5);
  ASSERT_EQ(log->Count("CollisionEnter Ground"), 1);
  collider->SetIsTrigger(true);
  Frames(1);
  EXPECT_EQ(log->Count("CollisionExit Ground"), 1);
  EXPECT_EQ(log->Count("TriggerEnter Ground"), 1);
  EXPECT_EQ(log->Count("CollisionEnter Ground"), 1);
}

TEST_F(Contacts, SolidContactsEnterOnceAndExitWhenTheyPart) {
  GameObject* ground = Ground();
  auto* groundLog = ground->AddComponent<ContactLog>();
  GameObject* ball = Object("Ball", {0, 2});
  auto* body = Body(ball);
  Circle(ball, 0.5f);
  auto* log = ball->AddComponent<ContactLog>();
  Frames(90);  // falls about 1.5 units and comes to rest
  EXPECT_EQ(log->Count("CollisionEnter Ground"), 1);
  EXPECT_EQ(groundLog->Count("CollisionEnter Ball"), 1);
  EXPECT_EQ(log->CountPrefix("CollisionExit"), 0);
  EXPECT_EQ(log->lastCollision.rigidbody, nullptr) << "the ground has no body";
  EXPECT_NEAR(log->lastCollision.point.y, 0, 0.05f);
  EXPECT_GT(log->lastCollision.relativeVelocity.y, 1.f) << "the ground comes up at the falling ball";
  EXPECT_EQ(log->CountPrefix("Trigger"), 0);
  body->SetVelocity({0, 20});
  Frames(10);
  EXPECT_EQ(log->Count("CollisionExit Ground"), 1);
  EXPECT_EQ(groundLog->Count("CollisionExit Ball"), 1);
}

TEST_F(Contacts, TheOtherObjectIsTheOneCarryingTheBody) {
  Ground();
  // A cart whose wheel collider sits on a child object: the ground hears of the cart, and
  // both the wheel's object and the cart's object hear of the ground.
  GameObject* cart = Object("Cart", {0, 1.5f});
  Body(cart);
  auto* cartLog = cart->AddComponent<ContactLog>();
  GameObject* wheel = rt().CreateObject("Wheel", &cart->transform());
  wheel->transform().SetLocalPosition({0, -0.5f, 0});
  auto* wheelCollider = Circle(wheel, 0.5f);
  auto* wheelLog = wheel->AddComponent<ContactLog>();
  GameObject* ground = rt().FindByPath("Ground");
  auto* groundLog = ground->AddComponent<ContactLog>();
  Frames(60);
  EXPECT_EQ(wheelCollider->attachedRigidbody(), cart->GetComponent<Rigidbody2D>());
  EXPECT_EQ(groundLog->Count("CollisionEnter Cart"), 1);
  EXPECT_EQ(groundLog->lastCollision.collider, wheelCollider);
  EXPECT_EQ(groundLog->lastCollision.rigidbody, cart->GetComponent<Rigidbody2D>());
  EXPECT_EQ(wheelLog->Count("CollisionEnter Ground"), 1);
  EXPECT_EQ(cartLog->Count("CollisionEnter Ground"), 1);
  // The wheel moved with the cart's body: the cart fell, the wheel rests on the ground.
  EXPECT_NEAR(wheel->transform().position().y, 0.5f, 0.05f);
  // Deactivating the cart takes its body out before the wheel: the contact still ends as the
  // cart's.
  cart->SetActive(false);
  EXPECT_EQ(groundLog->Count("CollisionExit Cart"), 1);
  EXPECT_EQ(groundLog->lastCollision.rigidbody, cart->GetComponent<Rigidbody2D>());
}

// A drawn shape is checked one frame after it is finished: what it overlaps when its collider
// comes on must be heard in the next frame's step, before that frame's updates.
TEST_F(Contacts, AColliderSwitchedOnInsideOthersHearsThemAtTheNextStep) {
  GameObject* wall = Object("Wall", {0, 0});
  Box(wall, {2, 2});
  GameObject* red = Object("RedZone", {3, 0});
  Box(red, {2, 2}, true);
  GameObject* shape = Object("Shape", {0, 0});
  auto* body = Body(shape);
  body->SetIsKinematic(true);
  auto* collider = Polygon(shape, {{-0.5f, -0.5f}, {3.5f, -0.5f}, {3.5f, 0.5f}, {-0.5f, 0.5f}});
  collider->SetEnabled(false);
  auto* log = shape->AddComponent<ContactLog>();
  struct Checker : Component {
    Handle<ContactLog> log;
    std::vector<std::string> seenInUpdate;
    void Update() override {
      for (auto& e : log->entries) seenInUpdate.push_back(e.what);
    }
  };
  auto* checker = rt().CreateObject("Checker")->AddComponent<Checker>();
  checker->log = log;
  Frames(2);
  EXPECT_TRUE(log->entries.empty());
  body->SetIsKinematic(false);
  collider->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(log->Count("CollisionEnter Wall"), 1);
  EXPECT_EQ(log->Count("TriggerEnter RedZone"), 1);
  EXPECT_EQ(checker->seenInUpdate.size(), log->entries.size()) << "heard before the frame's updates";
}

TEST_F(Contacts, AHandlerMayDeactivateTheOtherObjectMidMessage) {
  MakeZoneAndBall();
  struct Bouncer : Component {
    void OnTriggerEnter2D(Collider2D* other) override { other->gameObject()->SetActive(false); }
  };
  zone->AddComponent<Bouncer>();
  Frames(3);
  // The zone heard the enter, then the exit the deactivation caused; no stay for a ball gone.
  EXPECT_EQ(zoneLog->Count("TriggerEnter Ball"), 1);
  EXPECT_EQ(zoneLog->Count("TriggerExit Ball"), 1);
  EXPECT_EQ(zoneLog->Count("TriggerStay Ball"), 0);
  EXPECT_FALSE(ball->activeSelf());
}

TEST_F(Contacts, KinematicBodiesMeetNoStaticTrigger) {
  MakeZoneAndBall();
  ballBody->SetIsKinematic(true);
  Frames(3);
  EXPECT_TRUE(zoneLog->entries.empty());
  ballBody->SetIsKinematic(false);
  Frames(1);
  EXPECT_EQ(zoneLog->Count("TriggerEnter Ball"), 1);
  EXPECT_EQ(zoneLog->Count("TriggerStay Ball"), 1);
}

TEST_F(Contacts, KinematicSwitchKeepsAnOngoingContactWithoutNewMessages) {
  MakeZoneAndBall();
  Frames(2);
  // Dynamic to dynamic through static and back: the pair never stops overlapping.
  ballBody->SetBodyType(RigidbodyType2D::Dynamic);
  GameObject* other = Object("Other", {0, 0});
  Body(other)->SetGravityScale(0);
  Box(other, {1, 1}, true);
  Frames(1);
  ballBody->SetIsKinematic(true);  // still meets the dynamic trigger "Other"
  Frames(2);
  auto* otherLog = other->AddComponent<ContactLog>();
  Frames(1);
  EXPECT_EQ(otherLog->Count("TriggerStay Ball"), 1);
  EXPECT_EQ(otherLog->CountPrefix("TriggerEnter"), 0);
  EXPECT_EQ(ballLog->Count("TriggerEnter Other"), 1) << "re-typing must not restart the pair";
  EXPECT_EQ(ballLog->Count("TriggerExit Other"), 0);
  EXPECT_EQ(ballLog->Count("TriggerExit Zone"), 1) << "a kinematic ball no longer meets the static zone";
}

}  // namespace
}  // namespace pel::test
