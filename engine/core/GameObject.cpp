/*
 * Hands creation to the current Runtime, and sends activation and new components there too once
 * the object has one; otherwise they change the object alone.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Component.h"
#include "engine/core/Runtime.h"

namespace pel {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

// Defined here because destroying components_ needs the full Component type, which the header only
// declares.
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return Runtime::Current().CreateObject(std::move(name), parent);
}

void GameObject::SetActive(bool active) {
  if (runtime_) runtime_->SetActive(this, active);
  else activeSelf_ = active;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  if (runtime_) return runtime_->AddComponent(this, std::move(component));
  component->gameObject_ = this;
  components_.push_back(std::move(component));
  return components_.back().get();
}

}  // namespace pel
