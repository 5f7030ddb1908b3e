#pragma once
// Shared pieces of the physics tests: a fixture with helpers that build bodies and colliders
// the way scene files and game code do, and a component that writes down every contact
// message it hears.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "support/EngineTest.h"

namespace pel::test {

// Writes "<kind> <other object>" for each message, with the frame it came in.
class ContactLog : public Component {
 public:
  struct Entry {
    long long frame;
    std::string what;
  };
  std::vector<Entry> entries;
  Collision2D lastCollision;  // of the last enter or exit; its pointers may be stale
  std::string lastCollisionObject;

  int Count(const std::string& what) const {
    int n = 0;
    for (auto& e : entries) n += e.what == what;
    return n;
  }
  int CountPrefix(const std::string& prefix) const {
    int n = 0;
    for (auto& e : entries) n += e.what.rfind(prefix, 0) == 0;
    return n;
  }

  void OnTriggerEnter2D(Collider2D* other) override { Note("TriggerEnter " + Name(other)); }
  void OnTriggerStay2D(Collider2D* other) override { Note("TriggerStay " + Name(other)); }
  void OnTriggerExit2D(Collider2D* other) override { Note("TriggerExit " + Name(other)); }
  void OnCollisionEnter2D(const Collision2D& c) override {
    lastCollision = c;
    lastCollisionObject = c.gameObject ? c.gameObject->name() : "";
    Note("CollisionEnter " + lastCollisionObject);
  }
  void OnCollisionExit2D(const Collision2D& c) override {
    lastCollision = c;
    Note("CollisionExit " + std::string(c.gameObject ? c.gameObject->name() : ""));
  }

 private:
  static std::string Name(Collider2D* c) { return c && c->gameObject() ? c->gameObject()->name() : "?"; }
  void Note(std::string what) { entries.push_back({Runtime::Current().frameCount(), std::move(what)}); }
};

class PhysicsTest : public EngineTest {
 protected:
  GameObject* Object(const std::string& name, Vec2 at, float z = 0) {
    GameObject* o = rt().CreateObject(name);
    o->transform().SetLocalPosition({at.x, at.y, z});
    return o;
  }
  Rigidbody2D* Body(GameObject* o, RigidbodyType2D type = RigidbodyType2D::Dynamic) {
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->SetBodyType(type);
    return rb;
  }
  BoxCollider2D* Box(GameObject* o, Vec2 size, bool trigger = false) {
    auto* c = o->AddComponent<BoxCollider2D>();
    c->SetSize(size);
    c->SetIsTrigger(trigger);
    return c;
  }
  CircleCollider2D* Circle(GameObject* o, float radius, bool trigger = false) {
    auto* c = o->AddComponent<CircleCollider2D>();
    c->SetRadius(radius);
    c->SetIsTrigger(trigger);
    return c;
  }
  PolygonCollider2D* Polygon(GameObject* o, std::vector<Vec2> path, bool trigger = false) {
    auto* c = o->AddComponent<PolygonCollider2D>();
    c->SetPath(0, std::move(path));
    c->SetIsTrigger(trigger);
    return c;
  }
  // A static floor whose top is at y = top.
  GameObject* Ground(float top = 0, float width = 40) {
    GameObject* g = Object("Ground", {0, top - 0.5f});
    Box(g, {width, 1});
    return g;
  }
};

// A U-shaped cup, open at the top: inner floor at y = 0.5, inner walls at x = +-1.5, top at
// y = 3, counter-clockwise.
inline std::vector<Vec2> CupOutline() {
  return {{-2, 0}, {2, 0}, {2, 3}, {1.5f, 3}, {1.5f, 0.5f}, {-1.5f, 0.5f}, {-1.5f, 3}, {-2, 3}};
}

// A closed outline sampled like a drawing: exactly n points spread evenly along the cup's
// outline (counter-clockwise), as a finger tracing it would leave them; each point strays
// from the line by up to `wobble`, as a hand does (the same for every call).
inline std::vector<Vec2> DrawnCup(int n, float wobble = 0.01f) {
  std::vector<Vec2> corners = CupOutline();
  std::vector<double> lengths;
  double perimeter = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    lengths.push_back(Vec2::Distance(corners[i], corners[(i + 1) % corners.size()]));
    perimeter += lengths.back();
  }
  std::vector<Vec2> out;
  std::size_t edge = 0;
  double edgeStart = 0;
  unsigned seed = 12345;
  auto jitter = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return float((seed >> 8) & 0xffff) / 65535.f * 2 - 1;
  };
  for (int k = 0; k < n; ++k) {
    double s = perimeter * k / n;
    while (s > edgeStart + lengths[edge]) edgeStart += lengths[edge++];
    Vec2 a = corners[edge], b = corners[(edge + 1) % corners.size()];
    Vec2 along = (b - a) / float(lengths[edge]);
    Vec2 side{-along.y, along.x};
    out.push_back(a + along * float(s - edgeStart) + side * (wobble * jitter()));
  }
  return out;
}

}  // namespace pel::test
