#pragma once
// Base of every behaviour attached to a scene object. Override only what the component needs.
// Lifecycle, as run by the Runtime: Awake, then OnEnable, when the object is created active or
// first activated; Start once before the first Update (a component created during an update
// phase starts in the next frame); Update and LateUpdate every frame while enabled and active;
// OnDisable when disabled, deactivated or destroyed; OnDestroy at the end of the frame in which
// Destroy was called. A component that is copied (Instantiate) copies its state with its copy
// constructor; the Runtime then remaps its registered reference fields.
#include <string>

#include "engine/core/Messages.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace pel {

class GameObject;
class Transform;
class Collider2D;
class Runtime;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform& transform() const;
  const std::string& name() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled, on an object active in the hierarchy, and not yet destroyed.
  bool isActiveAndEnabled() const;

  // Starts a routine owned by this component; it runs to its first suspension at once.
  // It ends when done, when stopped, or when this object is deactivated or destroyed.
  RoutineHandle StartRoutine(Routine routine);
  void StopAllRoutines();

  template <class T>
  T* GetComponent() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionExit2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D*) {}
  virtual void OnTriggerStay2D(Collider2D*) {}
  virtual void OnTriggerExit2D(Collider2D*) {}
  // The press of the primary pointer landed on a collider of this object (nearest first).
  virtual void OnPointerDown() {}
  // UI pointer messages, for components on canvas elements.
  virtual void OnUIPointerDown(const PointerEventData&) {}
  virtual void OnUIDrag(const PointerEventData&) {}
  virtual void OnUIPointerUp(const PointerEventData&) {}

  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class GameObject;
  friend class Runtime;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool onEnableCalled_ = false;
  bool destroyPending_ = false;
  int updateSlot_ = -1;
};

}  // namespace pel

#include "engine/core/GameObject.h"

namespace pel {
template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
}  // namespace pel
