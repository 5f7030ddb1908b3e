/*
 * Keeps a Box2D world in step with the scene and turns its contacts into component messages.
 * FixedStep first pushes moved transforms and changed colliders into Box2D, then steps, writes
 * simulated poses back and delivers messages. Contact callbacks only queue events during the step;
 * afterwards these are merged into one pair per two colliders, counting touching fixtures, so that
 * a collider of many pieces enters and exits once. Pairs outlive fixture rebuilds by being carried
 * to the next step. Handlers run last, when the world is unlocked and they may add or remove
 * bodies and colliders.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <box2d/box2d.h>

#include "engine/core/Component.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PolygonGuard.h"
#include "engine/physics/Rigidbody2D.h"

namespace pel {
namespace {

b2BodyType ToBox2D(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// The map from a collider's local space into its host body's frame.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1;  // columns (a, c) and (b, d): x' = a*x + b*y + tx
  float tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
};

// Local space of a transform relative to a frame at `origin` turned by `degrees` (world). The
// linear part is composed level by level rather than taken from differences of far-off
// points, so it stays exact enough to tell a real change of scale from rounding.
Affine Relative(const Transform& t, Vec2 origin, float degrees) {
  float a = 1, b = 0, c = 0, d = 1;
  // Walks from the transform up to its root, multiplying each level's rotation and scale on the
  // left, so the result maps local directions to world ones.
  for (const Transform* l = &t; l; l = l->parent()) {
    Vec3 s = l->localScale();
    float rad = l->localRotation() * kDeg2Rad;
    float cs = std::cos(rad), sn = std::sin(rad);
    // [cs -sn; sn cs] * diag(sx, sy) * M
    float na = cs * s.x * a - sn * s.y * c, nb = cs * s.x * b - sn * s.y * d;
    float nc = sn * s.x * a + cs * s.y * c, nd = sn * s.x * b + cs * s.y * d;
    a = na, b = nb, c = nc, d = nd;
  }
  // The offset is turned back by the frame's angle. With the object at (3, 0), the origin at (1,
  // 0) and a frame turned 90 degrees, the world offset (2, 0) becomes (0, -2) in the frame.
  Vec2 o = t.TransformPoint(Vec2{0, 0}) - origin;
  float rad = -degrees * kDeg2Rad;
  float cs = std::cos(rad), sn = std::sin(rad);
  return {cs * a - sn * c, cs * b - sn * d, sn * a + cs * c, sn * b + cs * d, o.x * cs - o.y * sn, o.x * sn + o.y * cs};
}

bool SameSignature(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The tolerance is absolute up to magnitude 1 and relative above it: 0.00001 for a scale of 1,
    // 0.002 for an offset of 200. The negated comparison makes a NaN count as a change.
    float tol = 1e-5f * std::max(1.f, std::abs(a[i]));
    if (!(std::abs(a[i] - b[i]) <= tol)) return false;
  }
  return true;
}

std::string NameOf(const Component* c) { return c->gameObject() ? "'" + c->gameObject()->name() + "'" : "?"; }

int Depth(const GameObject* o) {
  int d = 0;
  for (const Transform* t = o->transform().parent(); t; t = t->parent()) ++d;
  return d;
}

}  // namespace

// Box2D calls this from inside its step, while the world is locked against creating or destroying
// bodies and fixtures, so the callbacks only record.
struct PhysicsWorld::Recorder final : b2ContactListener {
  PhysicsWorld* world = nullptr;
  void BeginContact(b2Contact* contact) override { world->Record(contact, true); }
  void EndContact(b2Contact* contact) override { world->Record(contact, false); }
};

PhysicsWorld::PhysicsWorld()
    : world_(std::make_unique<b2World>(b2Vec2(0, -9.81f))), recorder_(std::make_unique<Recorder>()) {
  recorder_->world = this;
  world_->SetContactListener(recorder_.get());
}

PhysicsWorld::~PhysicsWorld() {
  // Components outliving the world must not reach back into it.
  for (Collider2D* c : colliders_) {
    c->sim_.registered = false;
    c->sim_.fixtures.clear();
    c->sim_.host = c->sim_.ownBody = nullptr;
    c->sim_.attached = nullptr;
    c->sim_.formerBody = nullptr;
  }
  for (Rigidbody2D* b : bodies_) {
    b->sim_.registered = false;
    b->sim_.body = nullptr;
  }
  world_->SetContactListener(nullptr);
}

PhysicsWorld& PhysicsWorld::Get() { return Runtime::Current().Service<PhysicsWorld>(); }

PhysicsWorld* PhysicsWorld::Find() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? rt->FindService<PhysicsWorld>() : nullptr;
}

Vec2 PhysicsWorld::gravity() const {
  b2Vec2 g = world_->GetGravity();
  return {g.x, g.y};
}

void PhysicsWorld::SetGravity(Vec2 g) {
  world_->SetGravity({g.x, g.y});
  // A sleeping body would ignore the new gravity until something else woke it.
  for (Rigidbody2D* b : bodies_) b->sim_.body->SetAwake(true);
}

void PhysicsWorld::SetIterations(int velocity, int position) {
  velocityIterations_ = std::max(1, velocity);
  positionIterations_ = std::max(1, position);
}

// ---------------------------------------------------------------- bodies

void PhysicsWorld::Add(Rigidbody2D* body) {
  // Repeated calls must not create a second native body for the same component.
  if (body->sim_.registered) return;
  Transform& t = body->transform();
  Vec2 p = t.position().xy();
  float r = t.rotation();
  if (!Finite(p) || !std::isfinite(r)) {
    Debug::LogError("[Physics] Rigidbody2D on " + NameOf(body) +
                    ": the object's position is not a finite number; placed at the origin");
    p = {};
    r = 0;
  }
  b2BodyDef def;
  def.type = ToBox2D(body->bodyType_);
  def.position = {p.x, p.y};
  def.angle = r * kDeg2Rad;
  if (body->bodyType_ != RigidbodyType2D::Static) {
    def.linearVelocity = {body->velocity_.x, body->velocity_.y};
    def.angularVelocity = body->angularVelocity_ * kDeg2Rad;
  }
  def.linearDamping = body->linearDrag_;
  def.angularDamping = body->angularDrag_;
  def.gravityScale = body->gravityScale_;
  def.fixedRotation = body->fixedRotation_;
  def.userData.pointer = reinterpret_cast<uintptr_t>(body);
  body->sim_.body = world_->CreateBody(&def);
  body->sim_.registered = true;
  body->sim_.massDirty = true;
  // The cache holds the pose just used, so the next sync does not mistake it for a move made by
  // game code.
  body->sim_.cachedPosition = t.position().xy();
  body->sim_.cachedRotation = t.rotation();
  bodies_.push_back(body);
  // Colliders that now belong to this body move onto it at the next sync.
}

void PhysicsWorld::Remove(Rigidbody2D* body) {
  if (!body->sim_.registered) return;
  b2Body* native = body->sim_.body;
  // The simulated velocity is saved in the component, so a later Add starts the new native body
  // with it.
  if (native && body->bodyType_ != RigidbodyType2D::Static) {
    b2Vec2 v = native->GetLinearVelocity();
    body->velocity_ = {v.x, v.y};
    body->angularVelocity_ = native->GetAngularVelocity() * kRad2Deg;
  }
  // Its colliders keep their pairs and are rebuilt on whatever holds them next.
  for (Collider2D* c : colliders_) {
    if (c->sim_.attached != body) continue;
    // Pairs are marked as carried and the fixture pointers dropped before the native body is
    // destroyed, because that frees its fixtures. The end-contact callbacks it triggers are
    // ignored outside a step, so no exit is lost or sent twice here.
    if (native && c->sim_.host == native) {
      CarryPairs(c);
      c->sim_.fixtures.clear();  // freed with the body
      c->sim_.host = nullptr;
    }
    c->sim_.formerBody = body;
    c->sim_.attached = nullptr;
    c->sim_.dirty = true;
  }
  if (native) world_->DestroyBody(native);
  body->sim_.body = nullptr;
  body->sim_.registered = false;
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), body), bodies_.end());
}

void PhysicsWorld::BodyTypeChanged(Rigidbody2D* body) {
  b2Body* native = body->sim_.body;
  if (!native) return;
  native->SetType(ToBox2D(body->bodyType_));
  // A body switched to kinematic or static stops at once instead of keeping the speed it had while
  // dynamic.
  if (body->bodyType_ != RigidbodyType2D::Dynamic) {
    native->SetLinearVelocity({0, 0});
    native->SetAngularVelocity(0);
  }
  native->SetAwake(true);
  // Box2D dropped the body's contacts and would find them again only a step late; fresh
  // fixtures are looked at at the start of the next step.
  for (Collider2D* c : colliders_)
    if (c->sim_.host == native) c->sim_.dirty = true;
  body->sim_.massDirty = true;
  ApplyMass(body);
}

void PhysicsWorld::ApplyMass(Rigidbody2D* body) {
  b2Body* native = body->sim_.body;
  if (!native) return;
  body->sim_.massDirty = false;
  // Starts from the mass Box2D derives from the fixture densities. That result stands with
  // automatic mass; otherwise it supplies the shape's inertia, which is then scaled to the
  // authored mass.
  native->ResetMassData();
  if (native->GetType() != b2_dynamicBody || body->useAutoMass_) return;
  b2MassData md;
  native->GetMassData(&md);
  // Box2D replaces a mass of zero or less with 1, so the floor keeps a tiny authored mass tiny.
  // Inertia scales with mass and must be adjusted before md.mass is overwritten: mass 2 and
  // inertia 3 with a target of 4 give inertia 6.
  float target = std::max(body->mass_, 1e-4f);
  if (md.mass > 0) md.I *= target / md.mass;
  md.mass = target;
  native->SetMassData(&md);
}

// ---------------------------------------------------------------- colliders

void PhysicsWorld::Add(Collider2D* collider) {
  if (collider->sim_.registered) return;
  collider->sim_.registered = true;
  // Fixtures are not made here but at the next sync, which finds the body the collider belongs to
  // and its pose.
  collider->sim_.dirty = true;
  collider->sim_.triggerChanged = false;
  colliders_.push_back(collider);
}

void PhysicsWorld::Remove(Collider2D* collider, bool notify) {
  if (!collider->sim_.registered) return;
  std::vector<Message> exits;
  // Pairs are taken while the attached body is still known, because the exit messages name it.
  TakePairs(collider, exits);
  if (Rigidbody2D* rb = collider->sim_.attached) rb->sim_.massDirty = true;
  DestroyFixtures(collider);
  collider->sim_.registered = false;
  collider->sim_.attached = nullptr;
  collider->sim_.formerBody = nullptr;
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), collider), colliders_.end());
  // Exits already decided for it (a trigger switch) are moot now.
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const Message& m) { return m.a.get() == collider || m.b.get() == collider; }),
                 pending_.end());
  // Handlers run last, once the collider is fully out of the lists, since they may call back into
  // this world. Without notify the exits are dropped.
  if (notify) Deliver(exits);
}

void PhysicsWorld::DestroyFixtures(Collider2D* collider) {
  auto& sim = collider->sim_;
  // A collider's own static body is destroyed whole. A Rigidbody2D's body is shared with other
  // colliders, so only this collider's fixtures are taken off it.
  if (sim.ownBody) {
    world_->DestroyBody(sim.ownBody);  // takes its fixtures along
    sim.ownBody = nullptr;
  } else if (sim.host) {
    for (b2Fixture* f : sim.fixtures) sim.host->DestroyFixture(f);
  }
  sim.fixtures.clear();
  sim.host = nullptr;
}

void PhysicsWorld::SyncTransforms() {
  // Box2D's world is locked during a step, so a sync requested then does nothing.
  if (stepping_) return;
  for (Rigidbody2D* b : bodies_) {
    Transform& t = b->transform();
    Vec2 p = t.position().xy();
    float r = t.rotation();
    // The comparison is exact because WriteBack stores the pose it wrote; simulated motion
    // therefore passes as unmoved, and only a change from outside teleports and wakes the body.
    if (p == b->sim_.cachedPosition && r == b->sim_.cachedRotation) continue;
    b->sim_.cachedPosition = p;
    b->sim_.cachedRotation = r;
    if (!Finite(p) || !std::isfinite(r)) continue;
    b->sim_.body->SetTransform({p.x, p.y}, r * kDeg2Rad);
    b->sim_.body->SetAwake(true);
  }
  // Colliders come after bodies because they are placed relative to the cached body poses, and
  // before the mass pass because rebuilding them marks bodies for new mass.
  for (std::size_t i = 0; i < colliders_.size(); ++i) SyncCollider(colliders_[i]);
  for (Rigidbody2D* b : bodies_)
    if (b->sim_.massDirty) ApplyMass(b);
}

void PhysicsWorld::SyncCollider(Collider2D* collider) {
  auto& sim = collider->sim_;
  if (sim.triggerChanged) {
    sim.triggerChanged = false;
    // These exits wait in pending_ until the next step. The pair is erased, so touching again
    // creates a new pair of the new kind with its own enter.
    TakePairs(collider, pending_);
    if (sim.attached) sim.attached->sim_.massDirty = true;
    DestroyFixtures(collider);
    sim.dirty = true;
  }
  Rigidbody2D* rb = collider->attachedRigidbody();
  const Transform& t = collider->transform();
  Vec2 origin;
  float degrees;
  if (rb) {
    origin = rb->sim_.cachedPosition;
    degrees = rb->sim_.cachedRotation;
  } else {
    origin = t.position().xy();
    degrees = t.rotation();
  }
  // Without a Rigidbody2D the frame is the object's own pose, so moving or turning it leaves the
  // matrix unchanged. A static collider going from (0, 0) to (5, 0) keeps a zero offset and only
  // has its body moved; a new scale changes the matrix and forces a rebuild.
  Affine m = Relative(t, origin, degrees);
  scratch_.assign({m.a, m.b, m.c, m.d, m.tx, m.ty});
  if (!sim.dirty && rb == sim.attached && SameSignature(scratch_, sim.signature)) {
    // A static collider that only moved: move its body.
    if (!rb && sim.ownBody && !(origin == sim.ownPosition && degrees == sim.ownRotation) && Finite(origin) &&
        std::isfinite(degrees)) {
      sim.ownBody->SetTransform({origin.x, origin.y}, degrees * kDeg2Rad);
      sim.ownPosition = origin;
      sim.ownRotation = degrees;
    }
    return;
  }
  if (!rb) {
    sim.ownPosition = origin;
    sim.ownRotation = degrees;
  }
  Rebuild(collider, rb);
}

void PhysicsWorld::Rebuild(Collider2D* collider, Rigidbody2D* body) {
  auto& sim = collider->sim_;
  // Relies on scratch_ holding the matrix SyncCollider has just computed. Pairs are carried before
  // the old fixtures go, so a rebuild in place sends neither exit nor enter.
  CarryPairs(collider);
  if (sim.attached && sim.attached != body) sim.attached->sim_.massDirty = true;
  DestroyFixtures(collider);
  sim.dirty = false;
  sim.attached = body;
  sim.formerBody = nullptr;
  sim.signature = scratch_;
  Affine m{scratch_[0], scratch_[1], scratch_[2], scratch_[3], scratch_[4], scratch_[5]};

  const auto& shapes = collider->LocalShapes();
  // The dirty flag is already cleared and the signature stored, so a collider without pieces is
  // not tried again until its geometry, body or relative transform changes.
  if (shapes.empty()) {
    if (collider->outlinePointCount() > 0 && !sim.warned) {
      sim.warned = true;
      Debug::LogWarning("[Physics] collider on " + NameOf(collider) +
                        " has no usable piece (its outline encloses no area); it collides nowhere");
    }
    return;
  }
  b2Body* host = body ? body->sim_.body : nullptr;
  if (!host) {
    if (!Finite(sim.ownPosition) || !std::isfinite(sim.ownRotation)) return;
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = {sim.ownPosition.x, sim.ownPosition.y};
    def.angle = sim.ownRotation * kDeg2Rad;
    sim.ownBody = world_->CreateBody(&def);
    host = sim.ownBody;
  }
  sim.host = host;

  Vec3 s = collider->transform().lossyScale();
  // A circle cannot become an ellipse, so the larger axis scale wins and mirroring is ignored:
  // radius 0.5 under scale (2, -3) becomes 1.5.
  const float radiusScale = std::max(std::abs(s.x), std::abs(s.y));
  b2FixtureDef def;
  def.friction = collider->friction_;
  def.restitution = collider->bounciness_;
  def.density = 0;  // set afterwards, so Box2D computes the mass once
  def.isSensor = collider->isTrigger_;
  def.userData.pointer = reinterpret_cast<uintptr_t>(collider);
  std::vector<Vec2> corners;
  std::string why;
  for (const Collider2D::LocalShape& shape : shapes) {
    if (shape.isCircle()) {
      Vec2 c = m.Apply(shape.center);
      float r = shape.radius * radiusScale;
      if (!Finite(c) || !PolygonGuard::RadiusOk(r)) {
        why = "radius out of range";
        continue;
      }
      b2CircleShape circle;
      circle.m_p = {c.x, c.y};
      circle.m_radius = r;
      def.shape = &circle;
      sim.fixtures.push_back(host->CreateFixture(&def));
    } else {
      corners.clear();
      for (Vec2 p : shape.polygon) corners.push_back(m.Apply(p));
      if (!PolygonGuard::Prepare(corners, &why)) continue;
      // The array has room for b2_maxPolygonVertices points, so an outline accepted by Prepare
      // must not have more corners than that.
      b2Vec2 pts[b2_maxPolygonVertices];
      for (std::size_t i = 0; i < corners.size(); ++i) pts[i] = {corners[i].x, corners[i].y};
      b2PolygonShape poly;
      poly.Set(pts, static_cast<int32>(corners.size()));
      def.shape = &poly;
      sim.fixtures.push_back(host->CreateFixture(&def));
    }
  }
  // Triggers get zero density and so add no mass to their body. SetDensity does not recompute
  // mass; the massDirty flag below has the sync do it once after all colliders are rebuilt.
  const float density = collider->isTrigger_ ? 0.f : collider->density_;
  for (b2Fixture* f : sim.fixtures) f->SetDensity(density);
  if (body) body->sim_.massDirty = true;
  if (sim.fixtures.empty() && !sim.warned) {
    sim.warned = true;
    Debug::LogWarning("[Physics] collider on " + NameOf(collider) + " has no usable piece (" + why +
                      "); it collides nowhere");
  }
  // Slivers among other pieces are left out silently: a hand-drawn outline has some, and the
  // pieces around them still hold the shape.
  if (sim.ownBody) sim.ownBody->SetAwake(true);
  if (body) body->sim_.body->SetAwake(true);
}

// ---------------------------------------------------------------- contacts

void PhysicsWorld::CarryPairs(const Collider2D* collider) {
  for (auto& [key, pair] : pairs_)
    if (pair.a == collider || pair.b == collider) {
      // Counting restarts from zero because the old fixtures' contacts are gone. The next step's
      // begin events count the new ones, and CollectMessages then keeps the pair or ends it.
      pair.count = 0;
      pair.carried = true;
    }
}

PhysicsWorld::Message PhysicsWorld::MakeMessage(const Pair& p, Message::Kind kind) const {
  Message m;
  m.kind = kind;
  m.trigger = p.trigger;
  m.key = {p.a->InstanceId(), p.b->InstanceId()};
  m.serial = p.serial;
  m.a = p.a;
  m.b = p.b;
  // The body handles are fixed when the message is made. A collider whose body has just left still
  // names that former body, so its exit reaches the same object as its enter did.
  m.bodyA = p.a->sim_.attached ? Handle<Rigidbody2D>(p.a->sim_.attached) : p.a->sim_.formerBody;
  m.bodyB = p.b->sim_.attached ? Handle<Rigidbody2D>(p.b->sim_.attached) : p.b->sim_.formerBody;
  return m;
}

void PhysicsWorld::TakePairs(const Collider2D* collider, std::vector<Message>& exits) {
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    Pair& p = it->second;
    if (p.a != collider && p.b != collider) {
      ++it;
      continue;
    }
    if (unannounced_.erase(p.serial) > 0) {
      // Its enter has not been heard yet: neither is heard now.
      cut_.insert(p.serial);
    } else {
      Message m = MakeMessage(p, Message::Kind::Exit);
      // Velocities are read now because delivery may come later, when the body has moved on or
      // gone.
      if (Rigidbody2D* ra = m.bodyA.get()) m.velocityA = ra->velocity();
      if (Rigidbody2D* rb = m.bodyB.get()) m.velocityB = rb->velocity();
      exits.push_back(std::move(m));
    }
    it = pairs_.erase(it);
  }
}

void PhysicsWorld::Record(b2Contact* contact, bool begin) {
  // Box2D also ends contacts when fixtures or bodies are destroyed or retyped outside the step;
  // those pairs are settled by the caller.
  if (!stepping_) return;
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  if (!a || !b || a == b) return;
  Event e;
  e.a = a;
  e.b = b;
  e.begin = begin;
  // One sensor is enough to make the pair a trigger pair, whatever the other collider is.
  e.sensor = fa->IsSensor() || fb->IsSensor();
  if (begin && !e.sensor) {
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    // Falls back to the first body's position when the manifold has no points, so the event still
    // has a usable place.
    b2Vec2 pt = contact->GetManifold()->pointCount > 0 ? wm.points[0] : fa->GetBody()->GetPosition();
    e.point = {pt.x, pt.y};
    // Velocity is taken at the contact point, so a spinning body's turning counts as well as its
    // travel.
    b2Vec2 va = fa->GetBody()->GetLinearVelocityFromWorldPoint(pt);
    b2Vec2 vb = fb->GetBody()->GetLinearVelocityFromWorldPoint(pt);
    e.velocityA = {va.x, va.y};
    e.velocityB = {vb.x, vb.y};
  }
  events_.push_back(e);
}

void PhysicsWorld::CollectMessages(std::vector<Message>& out) {
  for (Event& e : events_) {
    // The lower id always comes first, so both orders Box2D may report share one key: ids 7 and 3
    // become (3, 7), and the velocities swap along with them.
    if (e.a->InstanceId() > e.b->InstanceId()) {
      std::swap(e.a, e.b);
      std::swap(e.velocityA, e.velocityB);
    }
    PairKey key{e.a->InstanceId(), e.b->InstanceId()};
    auto it = pairs_.find(key);
    if (e.begin) {
      if (it == pairs_.end()) {
        Pair p;
        p.a = e.a;
        p.b = e.b;
        p.count = 1;
        p.trigger = e.sensor;
        p.serial = ++nextSerial_;
        pairs_.emplace(key, p);
        Message m = MakeMessage(p, Message::Kind::Enter);
        m.point = e.point;
        m.velocityA = e.velocityA;
        m.velocityB = e.velocityB;
        // Until Deliver reaches this enter, the serial stays listed here, so that a pair removed
        // before then is dropped without an exit nobody would understand.
        unannounced_.insert(p.serial);
        out.push_back(std::move(m));
      } else {
        ++it->second.count;
      }
    } else if (it != pairs_.end() && it->second.count > 0) {
      Pair& p = it->second;
      // With two pieces touching the count is 2, and the exit comes only when both have parted. A
      // carried pair at zero is left for the loop below, since a later event of the same step may
      // raise it again.
      if (--p.count == 0 && !p.carried) {
        out.push_back(MakeMessage(p, Message::Kind::Exit));
        pairs_.erase(it);
      }
    }
  }
  events_.clear();
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    Pair& p = it->second;
    // Runs after all events are counted. A rebuilt collider still touching has a count of at least
    // 1 and continues silently; at zero the contact really ended during the rebuild and exits now.
    if (p.carried) {
      p.carried = false;
      if (p.count == 0) {
        out.push_back(MakeMessage(p, Message::Kind::Exit));
        it = pairs_.erase(it);
        continue;
      }
    }
    ++it;
  }
  // Stay is sent for trigger pairs only, including those entered in this step, whose enter is
  // already earlier in the list.
  for (auto& [key, p] : pairs_)
    if (p.trigger && p.count > 0) out.push_back(MakeMessage(p, Message::Kind::Stay));
}

void PhysicsWorld::Deliver(const std::vector<Message>& messages) {
  ++deliverDepth_;
  for (const Message& m : messages) {
    // A serial in cut_ has ended, so anything still queued for that pair is skipped, such as the
    // stay of a trigger that an earlier handler disabled.
    if (cut_.count(m.serial)) continue;
    if (m.kind == Message::Kind::Exit) cut_.insert(m.serial);
    // Cleared before sending, so that if a handler of this enter removes one of the colliders,
    // TakePairs produces an exit to match it.
    if (m.kind == Message::Kind::Enter) unannounced_.erase(m.serial);
    Send(m, true);
    if (cut_.count(m.serial) && m.kind != Message::Kind::Exit) continue;  // ended by a handler
    Send(m, false);
  }
  // A handler that disables a collider re-enters Deliver through Remove. The sets are emptied only
  // when the outermost call ends, because the outer loops still consult them.
  if (--deliverDepth_ == 0) {
    cut_.clear();
    unannounced_.clear();
  }
}

// forward: tell a's side about b; otherwise b's side about a.
void PhysicsWorld::Send(const Message& m, bool forward) {
  Collider2D* own = forward ? m.a.get() : m.b.get();
  Collider2D* other = forward ? m.b.get() : m.a.get();
  if (!own || !other) return;
  Rigidbody2D* ownBody = forward ? m.bodyA.get() : m.bodyB.get();
  Rigidbody2D* otherBody = forward ? m.bodyB.get() : m.bodyA.get();

  // The receivers are gathered first, as handles, because a handler may add, remove or destroy
  // components while the message is going out.
  std::vector<Handle<Component>> targets;
  auto collect = [&targets](GameObject* o) {
    if (!o || !o->activeInHierarchy() || o->isDestroyPending()) return;
    for (auto& c : o->components())
      if (c->isActiveAndEnabled()) targets.emplace_back(c.get());
  };
  GameObject* ownObject = own->gameObject();
  collect(ownObject);
  // When the body sits on the collider's own object, the object is not collected again, so its
  // components hear the message once.
  if (ownBody && ownBody->gameObject() != ownObject) collect(ownBody->gameObject());
  if (targets.empty()) return;

  Collision2D collision;
  if (!m.trigger) {
    collision.gameObject = otherBody ? otherBody->gameObject() : other->gameObject();
    collision.collider = other;
    collision.otherCollider = own;
    collision.rigidbody = otherBody;
    collision.point = m.point;
    // Velocity of the other side as seen from the receiver: own 2 and other -3 along x give -5,
    // and the other side is told +5.
    collision.relativeVelocity = forward ? m.velocityB - m.velocityA : m.velocityA - m.velocityB;
  }
  for (auto& h : targets) {
    Component* c = h.get();
    // An earlier handler of this message may have disabled or destroyed this receiver.
    if (!c || !c->isActiveAndEnabled() || c->gameObject()->isDestroyPending()) continue;
    // The other collider may have been destroyed by an earlier handler of this message.
    if (!(forward ? m.b.get() : m.a.get())) return;
    if (m.trigger) {
      switch (m.kind) {
        case Message::Kind::Enter: c->OnTriggerEnter2D(other); break;
        case Message::Kind::Stay: c->OnTriggerStay2D(other); break;
        case Message::Kind::Exit: c->OnTriggerExit2D(other); break;
      }
    } else {
      switch (m.kind) {
        case Message::Kind::Enter: c->OnCollisionEnter2D(collision); break;
        case Message::Kind::Exit: c->OnCollisionExit2D(collision); break;
        case Message::Kind::Stay: break;
      }
    }
  }
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::WriteBack() {
  struct Moved {
    int depth;
    Rigidbody2D* body;
  };
  std::vector<Moved> moved;
  moved.reserve(bodies_.size());
  bool nested = false;
  for (Rigidbody2D* b : bodies_) {
    b2Body* n = b->sim_.body;
    // Static and sleeping bodies did not move, so their transforms are left untouched.
    if (n->GetType() == b2_staticBody || !n->IsAwake()) continue;
    int d = Depth(b->gameObject());
    nested = nested || d > 0;
    moved.push_back({d, b});
  }
  // Parents first, so that a body under another body's object lands where it was simulated.
  if (nested)
    std::stable_sort(moved.begin(), moved.end(), [](const Moved& x, const Moved& y) { return x.depth < y.depth; });
  for (const Moved& mv : moved) {
    Rigidbody2D* b = mv.body;
    b2Body* n = b->sim_.body;
    Transform& t = b->transform();
    b2Vec2 p = n->GetPosition();
    // Box2D knows only x and y, so the object's depth is read and put back.
    float z = t.position().z;
    t.SetPosition({p.x, p.y, z});
    t.SetRotation(n->GetAngle() * kRad2Deg);
    // Under a parent, the world position passes through the parent's transform and may come back
    // slightly rounded. Caching what the transform now reports keeps the next sync from taking
    // that rounding for a move.
    b->sim_.cachedPosition = mv.depth > 0 ? t.position().xy() : Vec2{p.x, p.y};
    b->sim_.cachedRotation = t.rotation();
  }
}

void PhysicsWorld::FixedStep(double dt) {
  SyncTransforms();
  stepping_ = true;
  world_->Step(static_cast<float>(dt), velocityIterations_, positionIterations_);
  // Cleared before handlers run, so a sync they request takes effect and contacts ended by
  // destroying fixtures are not recorded as events.
  stepping_ = false;
  WriteBack();
  std::vector<Message> messages;
  // Exits waiting from trigger switches go ahead of this step's messages, so the old contact ends
  // before the new one enters. Swapping leaves pending_ empty for those that handlers cause, which
  // wait for the next step.
  messages.swap(pending_);
  CollectMessages(messages);
  if (!messages.empty()) Deliver(messages);
}

}  // namespace pel
