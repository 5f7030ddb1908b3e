/*
 * Drops bodies onto a floor and through a trigger zone for 300 frames while random changes hit
 * them from two sides: the test loop between frames, and Meddler from inside contact messages.
 * Balance listens on the floor and the zone and counts messages that arrive out of order, which
 * the test checks after each frame. At the end the dropped objects are destroyed and the world
 * must hold nothing of them.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "PhysicsFixture.h"
#include "engine/physics/PhysicsWorld.h"

namespace pel::test {
namespace {

// Counts enters and exits per other object; the balance must stay 0 or 1 at all times.
class Balance : public Component {
 public:
  // Keyed by object name, so names must be unique in the run. Trigger and collision messages share
  // the count: when a collider switches between the two, the exit of one must come before the
  // enter of the other.
  std::map<std::string, int> open;
  int enters = 0, exits = 0, stays = 0, broken = 0;
  void OnTriggerEnter2D(Collider2D* o) override { Enter(o); }
  void OnTriggerStay2D(Collider2D* o) override {
    ++stays;
    // A stay is legal only between enter and exit; a name not seen before starts at 0 and so
    // counts as broken.
    if (open[Name(o)] != 1) ++broken;
  }
  void OnTriggerExit2D(Collider2D* o) override { Exit(o); }
  void OnCollisionEnter2D(const Collision2D& c) override { Enter(c.collider); }
  void OnCollisionExit2D(const Collision2D& c) override { Exit(c.collider); }

 private:
  static std::string Name(Collider2D* c) { return c->gameObject()->name(); }
  void Enter(Collider2D* o) {
    ++enters;
    // A second enter without an exit gives 2 here; an exit without an enter gives -1 below.
    if (++open[Name(o)] != 1) ++broken;
  }
  void Exit(Collider2D* o) {
    ++exits;
    if (--open[Name(o)] != 0) ++broken;
  }
};

// Game code that does whatever it likes from inside contact messages.
class Meddler : public Component {
 public:
  // Borrowed from the test, which draws from it too; it must be set before the first frame, as the
  // handlers dereference it.
  std::mt19937* rng = nullptr;
  void OnTriggerEnter2D(Collider2D* o) override { Meddle(o); }
  void OnCollisionEnter2D(const Collision2D& c) override { Meddle(c.collider); }
  void OnTriggerStay2D(Collider2D* o) override {
    if ((*rng)() % 50 == 0) Meddle(o);
  }

 private:
  void Meddle(Collider2D* other) {
    switch ((*rng)() % 6) {
      case 0: other->SetEnabled(false); break;
      case 1: other->gameObject()->SetActive(false); break;
      case 2: Destroy(other->gameObject()); break;
      case 3: other->SetIsTrigger(!other->isTrigger()); break;
      default: break;
    }
  }
};

class PhysicsStress : public PhysicsTest {};

TEST_F(PhysicsStress, RandomChangesKeepEveryPairBalancedAndLeaveNothingBehind) {
  std::mt19937 rng(7);
  GameObject* ground = Ground(0, 20);
  auto* groundBalance = ground->AddComponent<Balance>();
  GameObject* zone = Object("Zone", {0, 2});
  zone->AddComponent<BoxCollider2D>()->SetSize({6, 4});
  zone->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
  auto* zoneBalance = zone->AddComponent<Balance>();
  auto* meddler = zone->AddComponent<Meddler>();
  meddler->rng = &rng;

  // Handles, because Meddler or the loop may destroy an object while it is still listed; get()
  // then yields null.
  std::vector<Handle<GameObject>> things;
  int made = 0;
  for (int frame = 0; frame < 300; ++frame) {
    if (frame % 6 == 0) {
      // The cast to int comes before the subtraction because rng() is unsigned: 0 to 7 becomes -4
      // to 3.
      GameObject* o = Object("Thing" + std::to_string(made++), {float(int(rng() % 8) - 4), 6});
      auto* rb = o->AddComponent<Rigidbody2D>();
      rb->SetAngularVelocity(float(rng() % 90));
      if (rng() % 2) {
        o->AddComponent<PolygonCollider2D>()->SetPath(0, DrawnCup(int(6 + rng() % 60)));
        o->transform().SetLocalScale({0.3f, 0.3f, 1});
      } else {
        o->AddComponent<CircleCollider2D>()->SetRadius(0.3f);
      }
      if (rng() % 3 == 0) {  // a collider on a child of the body
        GameObject* c = rt().CreateObject("Part" + std::to_string(made), &o->transform());
        c->transform().SetLocalPosition({0.5f, 0, 0});
        c->AddComponent<BoxCollider2D>()->SetSize({0.4f, 0.4f});
      }
      things.emplace_back(o);
    }
    for (auto& h : things) {
      GameObject* o = h.get();
      if (!o || rng() % 40) continue;
      auto* rb = o->GetComponent<Rigidbody2D>();
      switch (rng() % 8) {
        case 0: o->SetActive(!o->activeSelf()); break;
        case 1: Destroy(o); break;
        case 2:
          if (rb) rb->SetIsKinematic(!rb->isKinematic());
          break;
        case 3:
          if (rb) rb->SetEnabled(!rb->enabled());
          break;
        case 4: o->transform().SetLocalPosition({float(int(rng() % 6) - 3), 2, 0}); break;
        case 5:
          if (auto* c = o->GetComponent<Collider2D>()) c->SetEnabled(!c->enabled());
          break;
        case 6: o->transform().SetLocalScale({0.2f + float(rng() % 5) * 0.1f, 0.3f, 1}); break;
        default:
          if (rb) Destroy(rb);
          break;
      }
    }
    rt().RunFrames(1);
    ASSERT_EQ(zoneBalance->broken, 0) << "frame " << frame;
    ASSERT_EQ(groundBalance->broken, 0) << "frame " << frame;
  }
  // Guards against a run that passes because hardly anything touched.
  EXPECT_GT(zoneBalance->enters, 10);
  EXPECT_GT(zoneBalance->stays, 50);
  EXPECT_GT(groundBalance->enters, 3);
  for (auto& h : things)
    if (GameObject* o = h.get()) Destroy(o);
  // Destroyed objects still owe their exits; this frame delivers them before enters and exits are
  // compared.
  rt().RunFrames(1);
  EXPECT_EQ(zoneBalance->enters, zoneBalance->exits);
  EXPECT_EQ(groundBalance->enters, groundBalance->exits);
  EXPECT_EQ(PhysicsWorld::Get().touchingPairCount(), 0u);
  // Ground and Zone carry no Rigidbody2D, so no body may remain, while their two colliders do.
  EXPECT_EQ(PhysicsWorld::Get().bodyCount(), 0u);
  EXPECT_EQ(PhysicsWorld::Get().colliders().size(), 2u);
}

}  // namespace
}  // namespace pel::test
