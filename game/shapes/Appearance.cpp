#include "game/shapes/Appearance.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/render/Rect.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "game/shapes/FaceFit.h"

namespace {
constexpr int kFeaturesEvery = 50;  // attempts between two picks of features
constexpr int kMaxAttempts = 500;   // then the shape goes without a face
constexpr int kFitSteps = 14;       // halvings of the scale search: 1/16384 of the size
// Texels fainter than this are not part of what a picture draws (anti-aliased rims included).
constexpr std::uint32_t kVisibleAlpha = 8;

void ShowPicture(pel::GameObject* part, const std::shared_ptr<pel::Sprite>& picture) {
  if (!part) return;
  if (auto* sprite = part->GetComponent<pel::SpriteRenderer>()) sprite->sprite = picture;
}

template <class T>
const T* Pick(const std::vector<T>& list) {
  if (list.empty()) return nullptr;
  return &list[static_cast<std::size_t>(pel::Random::Range(0, static_cast<int>(list.size())))];
}

// The box of a picture's visible texels around its object's origin, flips applied: the
// pictures have wide see-through rims, which may hang past the outline.
std::optional<pel::RectF> VisibleBounds(const pel::SpriteRenderer& renderer) {
  const pel::Sprite* sprite = renderer.sprite.get();
  if (!sprite || !sprite->texture() || sprite->rect().IsEmpty()) return std::nullopt;
  const pel::Texture& texture = *sprite->texture();
  const pel::RectF& r = sprite->rect();
  const int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
  const int x1 = std::min(texture.width(), static_cast<int>(r.xMax())),
            y1 = std::min(texture.height(), static_cast<int>(r.yMax()));
  int minX = x1, maxX = x0 - 1, minY = y1, maxY = y0 - 1;
  const std::uint32_t* pixels = texture.pixels();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if ((pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.width()) +
                  static_cast<std::size_t>(x)] >>
           24) >= kVisibleAlpha) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  if (maxX < minX) return std::nullopt;  // draws nothing
  const pel::RectF local = sprite->localBounds();
  const float k = 1.0f / sprite->pixelsPerUnit();
  // Texel rows run top to bottom, local y runs up.
  float left = local.xMin() + (static_cast<float>(minX) - r.x) * k;
  float right = local.xMin() + (static_cast<float>(maxX + 1) - r.x) * k;
  float top = local.yMax() - (static_cast<float>(minY) - r.y) * k;
  float bottom = local.yMax() - (static_cast<float>(maxY + 1) - r.y) * k;
  if (renderer.flipX) std::tie(left, right) = std::pair(-right, -left);
  if (renderer.flipY) std::tie(bottom, top) = std::pair(-top, -bottom);
  return pel::RectF::MinMax({left, bottom}, {right, top});
}

// A quad grown by margin on every side (its corners in order around it).
FaceFit::Quad Grown(const FaceFit::Quad& q, float margin) {
  const pel::Vec2 u = (q[1] - q[0]).Normalized() * margin, v = (q[3] - q[0]).Normalized() * margin;
  return {q[0] - u - v, q[1] + u - v, q[2] + u + v, q[3] - u + v};
}
}  // namespace

void Appearance::Reflect(pel::Fields<Appearance>& f) {
  f.Add("possibleEyesList", &Appearance::possibleEyesList)
      .Add("possibleMouthsList", &Appearance::possibleMouthsList)
      .Add("faceGroup", &Appearance::faceGroup)
      .Add("eye01", &Appearance::eye01)
      .Add("eye02", &Appearance::eye02)
      .Add("mouth", &Appearance::mouth)
      .Add("counterToChangeFeatures", &Appearance::counterToChangeFeatures);
}

void Appearance::Awake() {
  pel::GameObject* group = faceGroup.get();
  if (!group) return;
  FindTheFaceElements();
  CreateTheFaceFeatures();
  while (true) {
    group->transform().SetPosition(PointInArea());
    ++counterToChangeFeatures;
    if (counterToChangeFeatures % kFeaturesEvery == 0) CreateTheFaceFeatures();
    if (counterToChangeFeatures > kMaxAttempts) {
      group->SetActive(false);
      return;
    }
    if (CheckIfFeaturesInsideTheShape()) break;
  }
  FitTheFaceInsideTheOutline();
}

void Appearance::FindTheFaceElements() {
  pel::Transform& group = faceGroup->transform();
  auto child = [&](int i) -> pel::GameObject* {
    pel::Transform* t = group.GetChild(i);
    return t ? t->gameObject() : nullptr;
  };
  eye01 = group.childCount() > 0 ? child(0) : nullptr;
  eye02 = group.childCount() > 1 ? child(1) : nullptr;
  mouth = group.childCount() > 2 ? child(2) : nullptr;
}

void Appearance::CreateTheFaceFeatures() {
  // Both eyes always show the same picture.
  if (const auto* eye = Pick(possibleEyesList)) {
    ShowPicture(eye01.get(), *eye);
    ShowPicture(eye02.get(), *eye);
  }
  if (const auto* m = Pick(possibleMouthsList)) ShowPicture(mouth.get(), *m);

  const float r = pel::Random::Range(0.6f, 1.2f);
  if (eye01) eye01->transform().SetLocalPosition({-r, 0, 0});
  if (eye02) eye02->transform().SetLocalPosition({r, 0, 0});
  const float s = pel::Random::Range(0.3f, 0.5f);
  faceGroup->transform().SetLocalScale({s, s, 0});
}

pel::Vec3 Appearance::PointInArea() {
  pel::Collider2D* area = gameObject()->GetComponentInParent<pel::Collider2D>();
  if (!area) return transform().position();
  const pel::Bounds2D box = area->bounds();
  const pel::Vec2 c = box.center(), e = box.extents();
  pel::Vec2 p = c;
  for (int i = 0; i < kPointSearchLimit; ++i) {
    p = {pel::Random::Range(c.x - e.x, c.x + e.x), pel::Random::Range(c.y - e.y, c.y + e.y)};
    if (area->OverlapPoint(p)) break;
  }
  return {p.x, p.y, 0};
}

bool Appearance::CheckIfFeaturesInsideTheShape() {
  pel::Collider2D* area = gameObject()->GetComponentInParent<pel::Collider2D>();
  if (!area) return false;
  for (const auto& part : {eye01, eye02, mouth}) {
    if (!part) continue;
    if (!area->OverlapPoint(part->transform().position().xy())) return false;
  }
  return true;
}

void Appearance::FitTheFaceInsideTheOutline() {
  // The placement above keeps the centres of the eyes and the mouth inside; the pictures
  // around them may still hang past the edge of a small or thin outline.
  auto* outline = dynamic_cast<pel::PolygonCollider2D*>(gameObject()->GetComponentInParent<pel::Collider2D>());
  if (!outline) return;
  pel::Transform& space = outline->transform();
  std::vector<std::vector<pel::Vec2>> paths;
  for (int i = 0; i < outline->pathCount(); ++i) {
    std::vector<pel::Vec2> path = outline->GetPath(i);
    for (pel::Vec2& p : path) p += outline->offset();
    if (path.size() >= 3) paths.push_back(std::move(path));
  }
  if (paths.empty()) return;

  struct Part {
    pel::Transform* transform;
    pel::RectF visible;
  };
  std::vector<Part> parts;
  for (const auto& part : {eye01, eye02, mouth}) {
    if (!part || !part->activeSelf()) continue;
    const auto* renderer = part->GetComponent<pel::SpriteRenderer>();
    if (!renderer) continue;
    if (auto visible = VisibleBounds(*renderer)) parts.push_back({&part->transform(), *visible});
  }
  if (parts.empty()) return;

  // Corners of every part's visible box in the outline's space.
  auto quads = [&] {
    std::vector<FaceFit::Quad> out;
    for (const Part& p : parts) {
      const pel::RectF& v = p.visible;
      FaceFit::Quad q;
      const pel::Vec2 corners[4] = {v.min(), {v.xMax(), v.yMin()}, v.max(), {v.xMin(), v.yMax()}};
      for (int i = 0; i < 4; ++i) q[i] = space.InverseTransformPoint(p.transform->TransformPoint(corners[i]));
      out.push_back(q);
    }
    return out;
  };
  // A margin in world units, measured in the outline's space (shapes are unscaled; menu
  // blocks may be scaled).
  const float margin = kOutlineMargin / std::max(1e-6f, std::abs(space.lossyScale().x));
  auto inside = [&] {
    for (const FaceFit::Quad& q : quads()) {
      const FaceFit::Quad grown = Grown(q, margin);
      if (std::none_of(paths.begin(), paths.end(),
                       [&](const std::vector<pel::Vec2>& path) { return FaceFit::QuadInsidePolygon(grown, path); }))
        return false;
    }
    return true;
  };

  pel::Transform& group = faceGroup->transform();
  const pel::Vec3 size = group.localScale();
  const pel::Vec3 placed = group.position();
  // The face at a fraction k of its picked size, with the point `anchor` (world) either the
  // group's origin or, with centred, the middle of what it draws.
  auto pose = [&](float k, pel::Vec3 anchor, bool centred) {
    group.SetLocalScale(size * k);
    group.SetPosition(anchor);
    if (!centred) return;
    pel::Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (const FaceFit::Quad& q : quads())
      for (pel::Vec2 c : q) {
        const pel::Vec2 w = space.TransformPoint(c);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
      }
    const pel::Vec2 middle = (lo + hi) * 0.5f;
    group.SetPosition(anchor + pel::Vec3(anchor.xy() - middle, 0));
  };
  // The largest fraction that fits; 0 when none does.
  auto largest = [&](pel::Vec3 anchor, bool centred) {
    float fits = 0, fails = 1;
    pose(1, anchor, centred);
    if (inside()) return 1.0f;
    for (int i = 0; i < kFitSteps; ++i) {
      const float k = (fits + fails) / 2;
      pose(k, anchor, centred);
      (inside() ? fits : fails) = k;
    }
    return fits;
  };

  const float here = largest(placed, false);
  if (here == 1.0f) return;  // the random place has room for the whole face
  // The roomiest point of the outline the face was placed in.
  const pel::Vec2 local = space.InverseTransformPoint(placed.xy());
  const std::vector<pel::Vec2>* home = &paths.front();
  for (const auto& path : paths)
    if (FaceFit::PointInPolygon(local, path)) home = &path;
  const pel::Vec2 pole = space.TransformPoint(FaceFit::PoleOfInaccessibility(*home, 0.01f));
  const float there = largest(pel::Vec3(pole, placed.z), true);
  if (there > here) pose(there, pel::Vec3(pole, placed.z), true);
  else pose(here, placed, false);
}
