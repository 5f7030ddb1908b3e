#pragma once
// Position, rotation about z and scale of a scene object, relative to its parent, and the
// ordered list of children. World values are derived from the parent chain on demand.
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace pel {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  // Rotation about z in degrees, counter-clockwise.
  float localRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees) { localRotation_ = degrees; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }

  Vec3 position() const;
  void SetPosition(Vec3 world);
  float rotation() const;
  void SetRotation(float worldDegrees);
  Vec3 lossyScale() const;

  // Local point of this transform to world, and back.
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec2 TransformPoint(Vec2 local) const { return TransformPoint(Vec3(local)).xy(); }
  Vec2 InverseTransformPoint(Vec2 world) const { return InverseTransformPoint(Vec3(world)).xy(); }

  Transform* parent() const;
  // Keeps the world position when worldPositionStays, else the local values.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  // Finds a descendant by a slash-separated path of names ("Panel/Button").
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;
  const std::vector<GameObject*>& children() const { return children_; }

 private:
  friend class GameObject;
  friend class Runtime;
  friend struct TemplateBuilder;
  GameObject* owner_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 localPosition_;
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
};

}  // namespace pel
