#pragma once
// The runtime's 2D physics world: a Box2D world, the bodies and colliders enabled in the
// scene, and the contact messages. A frame system, created on first use and reset with the
// runtime.
//
// Each fixed step: the world takes in what game code changed (moved objects, new or changed
// colliders, scale), steps Box2D once, writes moving bodies back to their objects, then sends
// the step's contact messages. Box2D's contact callbacks only record; no component hears of a
// contact while the world is stepping.
//
// Message rules, per pair of colliders (however many pieces of each touch):
// - solid pairs: OnCollisionEnter2D when they begin to touch, OnCollisionExit2D when they stop;
// - pairs with a trigger: OnTriggerEnter2D when they begin to overlap, OnTriggerStay2D on every
//   step while they overlap (the step of the enter included, after it), OnTriggerExit2D when
//   they stop;
// - each side hears of the other collider: the components of its collider's object and, when
//   its body is on another object, that object's components; only enabled components of active
//   objects that are not being destroyed hear anything;
// - disabling a collider, deactivating its object or destroying it ends its pairs at once, with
//   exit messages sent before the call that caused it returns (both colliders are still alive
//   during them). A handler may destroy, deactivate or disable anything.
// Box2D makes no contacts between two bodies that are both static or kinematic, so neither
// does this world (a kinematic body does not report a static trigger it passes over).
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

class b2World;
class b2Body;
class b2Contact;

namespace pel {

class Collider2D;
class Rigidbody2D;

class PhysicsWorld final : public FrameSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The current runtime's world, created on first use. Needs a runtime.
  static PhysicsWorld& Get();
  // The current runtime's world if there is one; never creates it.
  static PhysicsWorld* Find();

  void FixedStep(double dt) override;
  // Applies moved objects and changed colliders to Box2D without stepping.
  void SyncTransforms();

  Vec2 gravity() const;
  void SetGravity(Vec2 gravity);
  int velocityIterations() const { return velocityIterations_; }
  int positionIterations() const { return positionIterations_; }
  void SetIterations(int velocity, int position);

  // Enabled colliders on active objects, in the order they were enabled.
  const std::vector<Collider2D*>& colliders() const { return colliders_; }
  std::size_t bodyCount() const { return bodies_.size(); }
  // Pairs of colliders touching or overlapping after the last step.
  std::size_t touchingPairCount() const { return pairs_.size(); }
  // The Box2D world, for tools and benchmarks. Bodies and fixtures of components belong to
  // this class: read them, do not create or destroy them through it.
  b2World& native() { return *world_; }

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  struct Recorder;
  using PairKey = std::pair<std::uint64_t, std::uint64_t>;
  // A fixture contact that began or ended during the step.
  struct Event {
    Collider2D* a = nullptr;
    Collider2D* b = nullptr;
    bool begin = false;
    bool sensor = false;
    Vec2 point;
    Vec2 velocityA, velocityB;  // at the point, for solid contacts
  };
  // Two colliders in contact; a has the smaller instance id.
  struct Pair {
    Collider2D* a = nullptr;
    Collider2D* b = nullptr;
    int count = 0;  // fixture contacts touching
    bool trigger = false;
    bool carried = false;  // kept across a rebuild, waiting for the next step's verdict
    std::uint64_t serial = 0;
  };
  struct Message {
    enum class Kind { Enter, Stay, Exit } kind = Kind::Enter;
    bool trigger = false;
    PairKey key;
    std::uint64_t serial = 0;  // the pair's, so that a pair ended meanwhile is not reported
    Handle<Collider2D> a, b;
    Handle<Rigidbody2D> bodyA, bodyB;
    Vec2 point;
    Vec2 velocityA, velocityB;
  };

  void Add(Rigidbody2D* body);
  void Remove(Rigidbody2D* body);
  void Add(Collider2D* collider);
  // notify false: the component is going away without OnDisable; no messages.
  void Remove(Collider2D* collider, bool notify = true);
  // A body's type, mass or rotation lock changed: Box2D reset its mass, and contacts if typed.
  void BodyTypeChanged(Rigidbody2D* body);
  void ApplyMass(Rigidbody2D* body);

  void SyncCollider(Collider2D* collider);
  void Rebuild(Collider2D* collider, Rigidbody2D* body);
  void DestroyFixtures(Collider2D* collider);
  // Pairs of the collider keep their place but restart their count: its fixtures are new, and
  // the next step says whether the pair still touches.
  void CarryPairs(const Collider2D* collider);
  void TakePairs(const Collider2D* collider, std::vector<Message>& exits);
  void Record(b2Contact* contact, bool begin);
  void CollectMessages(std::vector<Message>& out);
  void Deliver(const std::vector<Message>& messages);
  void Send(const Message& m, bool forward);
  void WriteBack();
  Message MakeMessage(const Pair& p, Message::Kind kind) const;

  std::unique_ptr<b2World> world_;
  std::unique_ptr<Recorder> recorder_;
  std::vector<Rigidbody2D*> bodies_;
  std::vector<Collider2D*> colliders_;
  std::map<PairKey, Pair> pairs_;
  std::vector<Event> events_;
  std::vector<Message> pending_;  // exits decided while syncing, sent after the step
  std::vector<float> scratch_;
  // Serials of pairs whose exit was delivered (or whose enter never was), while messages are
  // being delivered; their later messages in the same delivery are dropped.
  std::unordered_set<std::uint64_t> cut_;
  std::unordered_set<std::uint64_t> unannounced_;  // enters generated, not yet delivered
  std::uint64_t nextSerial_ = 0;
  int deliverDepth_ = 0;
  bool stepping_ = false;
  int velocityIterations_ = 8;
  int positionIterations_ = 3;
};

}  // namespace pel
