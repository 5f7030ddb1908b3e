/*
 * Computes world values by walking the parent chain at each call, so nothing is cached and a
 * change to a parent shows at once in its descendants. Apply and Unapply convert a point across
 * one level; the point and position methods chain them. The parent's children_ list and the
 * child's parent_ describe the same link and must change together.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cassert>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace pel {
namespace {

// Scales, then rotates, then moves. With scale 2, rotation 90 and position (1, 0), the point (1,
// 0) becomes (2, 0), then (0, 2), then (1, 2).
Vec3 Apply(const Transform& t, Vec3 p) {
  Vec3 s = t.localScale();
  float rad = t.localRotation() * kDeg2Rad;
  float c = std::cos(rad), sn = std::sin(rad);
  float x = p.x * s.x, y = p.y * s.y;
  Vec3 lp = t.localPosition();
  return {lp.x + x * c - y * sn, lp.y + x * sn + y * c, lp.z + p.z * s.z};
}

// Undoes Apply in reverse order. An axis with zero scale has no inverse and yields 0 instead of a
// division by zero.
Vec3 Unapply(const Transform& t, Vec3 p) {
  Vec3 lp = t.localPosition();
  float dx = p.x - lp.x, dy = p.y - lp.y;
  float rad = -t.localRotation() * kDeg2Rad;
  float c = std::cos(rad), sn = std::sin(rad);
  float x = dx * c - dy * sn, y = dx * sn + dy * c;
  Vec3 s = t.localScale();
  return {s.x != 0 ? x / s.x : 0, s.y != 0 ? y / s.y : 0, s.z != 0 ? (p.z - lp.z) / s.z : 0};
}

}  // namespace

Transform* Transform::parent() const { return parent_ ? &parent_->transform() : nullptr; }

Vec3 Transform::TransformPoint(Vec3 local) const {
  Vec3 p = local;
  for (const Transform* t = this; t; t = t->parent()) p = Apply(*t, p);
  return p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  // The outermost ancestor has to be undone first, so the recursion runs before this level's
  // Unapply, the reverse of TransformPoint.
  if (const Transform* p = parent()) world = p->InverseTransformPoint(world);
  return Unapply(*this, world);
}

Vec3 Transform::position() const {
  // localPosition_ is in the parent's space, so the conversion starts at the parent, not at this
  // transform.
  const Transform* p = parent();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vec3 world) {
  const Transform* p = parent();
  localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

float Transform::rotation() const {
  // The sum is not wrapped: 350 under a parent at 20 gives 370.
  float r = localRotation_;
  for (const Transform* t = parent(); t; t = t->parent()) r += t->localRotation_;
  return r;
}

void Transform::SetRotation(float worldDegrees) {
  const Transform* p = parent();
  localRotation_ = p ? worldDegrees - p->rotation() : worldDegrees;
}

Vec3 Transform::lossyScale() const {
  // Multiplies axis by axis and ignores rotation, so it does not describe the skew of a child
  // rotated under an unevenly scaled parent.
  Vec3 s = localScale_;
  for (const Transform* t = parent(); t; t = t->parent())
    s = {s.x * t->localScale_.x, s.y * t->localScale_.y, s.z * t->localScale_.z};
  return s;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  // With a runtime, the change is left to Reparent. The path below ignores worldPositionStays,
  // keeps the local values and appends to the new parent's children.
  if (owner_->runtime_) {
    owner_->runtime_->Reparent(owner_, newParent ? newParent->owner_ : nullptr, worldPositionStays);
    return;
  }
  // Prototype trees are built without a runtime.
  if (parent_) {
    auto& sib = parent_->transform_.children_;
    sib.erase(std::remove(sib.begin(), sib.end(), owner_), sib.end());
  }
  parent_ = newParent ? newParent->owner_ : nullptr;
  if (parent_) parent_->transform_.children_.push_back(owner_);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent()) t = t->parent();
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &children_[static_cast<std::size_t>(index)]->transform();
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->transform_.children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), owner_) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->transform_.children_;
  // Removed before clamping, so index counts positions among the other siblings: moving A to 1 in
  // A, B, C gives B, A, C.
  sib.erase(std::remove(sib.begin(), sib.end(), owner_), sib.end());
  index = Clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, owner_);
}

// The huge index is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Takes the first child with a matching name at each level and does not go back to try a later
// namesake. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (GameObject* c : cur->children_)
      if (c->name() == part) {
        next = &c->transform();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

// A transform counts as a child of itself; a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == ancestor) return true;
  return false;
}

}  // namespace pel
