#include "game/flow/ColourSafeMarks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/flow/FinishTrigger.h"

namespace {

// Dark inks that stand apart from the level's yellow, red and green in every common kind of
// colour blindness: they differ from them in lightness, not only in hue.
const pel::Color kZoneInk{0.08f, 0.12f, 0.36f, 1};
const pel::Color kRedInk{0.30f, 0.02f, 0.06f, 0.7f};
const pel::Color kSpikeInk{0.04f, 0.04f, 0.07f, 1};
const pel::Color kHoldInk{0.04f, 0.10f, 0.22f, 1};

struct Box {
  pel::Vec2 centre, half;
};

pel::GameObject* Holder(pel::GameObject* element) {
  pel::GameObject* holder = pel::GameObject::Create(ColourSafeMarks::kHolderName, &element->transform());
  holder->transform().SetLocalPosition({0, 0, 0});
  return holder;
}

void Stroke(pel::GameObject* holder, std::vector<pel::Vec3> points, float width, pel::Color colour, int order,
            bool loop = false) {
  pel::GameObject* o = pel::GameObject::Create("Stroke", &holder->transform());
  auto* line = o->AddComponent<pel::LineRenderer>();
  line->useWorldSpace = false;
  line->loop = loop;
  line->SetWidth(width);
  line->SetColor(colour);
  line->sortingOrder = order;
  line->SetPositions(std::move(points));
}

std::vector<pel::Vec3> Rectangle(const Box& b) {
  const pel::Vec2 c = b.centre, h = b.half;
  return {{c.x - h.x, c.y - h.y, 0}, {c.x + h.x, c.y - h.y, 0}, {c.x + h.x, c.y + h.y, 0}, {c.x - h.x, c.y + h.y, 0}};
}

std::vector<pel::Vec3> Circle(pel::Vec2 c, float r) {
  std::vector<pel::Vec3> pts;
  constexpr int kSides = 28;
  for (int i = 0; i < kSides; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kSides;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), 0});
  }
  return pts;
}

std::optional<Box> ColliderBox(pel::GameObject* o) {
  auto* box = o->GetComponent<pel::BoxCollider2D>();
  if (!box) return std::nullopt;
  return Box{box->offset(), box->size() * 0.5f};
}

// The bounds of the vertices of the object's own mesh, in its local space.
std::optional<Box> MeshBox(pel::GameObject* o) {
  auto* filter = o ? o->GetComponent<pel::MeshFilter>() : nullptr;
  const auto& mesh = filter ? filter->sharedMesh() : nullptr;
  if (!mesh || mesh->vertices.empty()) return std::nullopt;
  pel::Vec2 lo{mesh->vertices[0].x, mesh->vertices[0].y}, hi = lo;
  for (const pel::Vec3& v : mesh->vertices) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
  }
  return Box{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// Lines at 45 degrees (rising when up, else falling) spaced gap apart, clipped to the box.
void Hatch(pel::GameObject* holder, const Box& b, float gap, bool up, float width, pel::Color colour, int order) {
  const float w = b.half.x, h = b.half.y;
  for (float c = -(w + h) + gap * 0.5f; c < w + h; c += gap) {
    // Rising: y = x - c; falling: y = c - x (in the box's own coordinates).
    const float x0 = up ? std::max(-w, c - h) : std::max(-w, c - h);
    const float x1 = up ? std::min(w, c + h) : std::min(w, c + h);
    if (x1 - x0 < 0.05f) continue;
    auto at = [&](float x) {
      const float y = up ? x - c : c - x;
      return pel::Vec3{b.centre.x + x, b.centre.y + y, 0};
    };
    Stroke(holder, {at(x0), at(x1)}, width, colour, order);
  }
}

void MarkZone(FinishTrigger* zone) {
  pel::GameObject* o = zone->gameObject();
  if (const auto box = ColliderBox(o)) {
    pel::GameObject* holder = Holder(o);
    Box inner = *box;
    inner.half = inner.half - pel::Vec2{0.06f, 0.06f};
    Stroke(holder, Rectangle(inner), 0.09f, kZoneInk, -5, true);
    const float r = std::min(0.3f, std::min(inner.half.x, inner.half.y) * 0.6f);
    Stroke(holder, Circle(inner.centre, r), 0.07f, kZoneInk, -5, true);
    Stroke(holder, Circle(inner.centre, r * 0.35f), 0.07f, kZoneInk, -5, true);
  }
  pel::GameObject* bar = zone->holdBar.get();
  if (const auto track = MeshBox(bar)) {
    pel::GameObject* holder = Holder(bar);
    Stroke(holder, Rectangle(*track), 0.05f, kHoldInk, 5, true);
  }
  pel::GameObject* fill = zone->holdFill.get();
  if (const auto body = MeshBox(fill)) {
    // Stripes on the fill itself: they grow with it as the hold goes on.
    pel::GameObject* holder = Holder(fill);
    const float step = 0.16f;
    for (float x = body->centre.x - body->half.x + step * 0.5f; x < body->centre.x + body->half.x; x += step)
      Stroke(holder, {{x - 0.04f, body->centre.y - body->half.y, 0}, {x + 0.04f, body->centre.y + body->half.y, 0}},
             0.035f, kHoldInk, 5);
  }
}

void MarkRedZone(pel::GameObject* o) {
  const auto box = ColliderBox(o);
  if (!box) return;
  pel::GameObject* holder = Holder(o);
  Box inner = *box;
  inner.half = inner.half - pel::Vec2{0.1f, 0.1f};
  Hatch(holder, inner, 0.42f, true, 0.04f, kRedInk, -5);
  Hatch(holder, inner, 0.42f, false, 0.04f, kRedInk, -5);
  inner.half = inner.half + pel::Vec2{0.05f, 0.05f};
  Stroke(holder, Rectangle(inner), 0.08f, kRedInk, -5, true);
}

void MarkSpikes(pel::GameObject* o) {
  const auto box = ColliderBox(o);
  if (!box) return;
  // The collider covers the teeth's lower 80 % (see the level tools): the row is box.half.x * 2
  // wide, its teeth 0.45 apart, standing from -h/2 to h/2 about the object's origin.
  const float width = box->half.x * 2;
  const float h = box->half.y * 2 / 0.8f;
  const int n = std::max(1, static_cast<int>(std::lround(width / 0.45f)));
  const float wd = width / static_cast<float>(n);
  std::vector<pel::Vec3> zigzag;
  for (int i = 0; i < n; ++i) {
    const float lx = -width / 2 + static_cast<float>(i) * wd;
    zigzag.push_back({lx + 0.03f, -h / 2, 0});
    zigzag.push_back({lx + wd / 2, h / 2, 0});
  }
  zigzag.push_back({width / 2 - 0.03f, -h / 2, 0});
  pel::GameObject* holder = Holder(o);
  Stroke(holder, std::move(zigzag), 0.06f, kSpikeInk, -3);
  Stroke(holder, {{-width / 2, -h / 2 + 0.02f, 0}, {width / 2, -h / 2 + 0.02f, 0}}, 0.06f, kSpikeInk, -3);
}

}  // namespace

void ColourSafeMarks::ApplyToScene(bool on) {
  pel::Runtime& rt = pel::Runtime::Current();
  std::vector<pel::GameObject*> old;
  rt.ForEachObject([&](pel::GameObject* o) {
    if (o->name() == kHolderName && !o->isDestroyPending()) old.push_back(o);
  });
  for (pel::GameObject* o : old) {
    // Gone from the picture now; the object itself at the end of the frame.
    o->SetActive(false);
    pel::Destroy(o);
  }
  if (!on) return;
  for (FinishTrigger* zone : rt.FindObjectsOfType<FinishTrigger>()) MarkZone(zone);
  for (pel::GameObject* o : rt.FindGameObjectsWithTag("redzone")) MarkRedZone(o);
  for (pel::GameObject* o : rt.FindGameObjectsWithTag("spike")) MarkSpikes(o);
}
