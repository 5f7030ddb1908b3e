#pragma once
// A scene object: name, tag, active flag, transform and an ordered list of components.
// Objects in a running scene are owned by the Runtime; objects of a loaded template are inert
// prototypes owned by the template (they get no lifecycle calls). Refer to objects you do not
// own through Handle<GameObject>.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace pel {

class Component;
class Runtime;

class GameObject final : public Object {
 public:
  // Creates an active object at the root of the running scene (or under parent).
  static GameObject* Create(std::string name, Transform* parent = nullptr);

  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void SetLayer(int l) { layer_ = l; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Deactivation runs OnDisable and stops routines on this object and its active descendants;
  // activation runs Awake (first time) and OnEnable.
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // True for objects of a running scene; false for template prototypes.
  bool isLive() const { return runtime_ != nullptr; }
  // Destroy has been called; the object still exists until the end of the frame.
  bool isDestroyPending() const { return destroyPending_; }
  bool survivesSceneLoad() const { return dontDestroyOnLoad_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponent(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object and its descendants, depth first; inactive ones only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && isLive()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* child : transform_.children())
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->transform_.parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Runtime;
  friend class Transform;
  friend class Component;
  friend struct TemplateBuilder;
  explicit GameObject(std::string name);

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && isLive()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto* child : transform_.children()) child->CollectInChildren<T>(out, includeInactive);
  }

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool dontDestroyOnLoad_ = false;
  Runtime* runtime_ = nullptr;
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace pel
