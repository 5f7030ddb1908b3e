#include "game/shapes/Appearance.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace {
constexpr int kFeaturesEvery = 50;  // attempts between two picks of features
constexpr int kMaxAttempts = 500;   // then the shape goes without a face

void ShowPicture(pel::GameObject* part, const std::shared_ptr<pel::Sprite>& picture) {
  if (!part) return;
  if (auto* sprite = part->GetComponent<pel::SpriteRenderer>()) sprite->sprite = picture;
}

template <class T>
const T* Pick(const std::vector<T>& list) {
  if (list.empty()) return nullptr;
  return &list[static_cast<std::size_t>(pel::Random::Range(0, static_cast<int>(list.size())))];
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

void Appearance::Start() {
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
    if (CheckIfFeaturesInsideTheShape()) return;
  }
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
