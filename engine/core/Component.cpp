/*
 * Passes a component's requests to its game object and, through that, to the Runtime. Enabling and
 * routines also cope with a component that has no object or runtime yet.
 */
#include "engine/core/Component.h"

#include "engine/core/Runtime.h"

namespace pel {

// The owner, lifecycle flags and update slot keep their defaults, so a copy never counts as
// already awoken or started.
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

// Like name(), valid only once the component is attached.
Transform& Component::transform() const { return gameObject_->transform(); }

const std::string& Component::name() const { return gameObject_->name(); }

bool Component::CompareTag(std::string_view tag) const { return gameObject_ && gameObject_->CompareTag(tag); }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  if (gameObject_ && gameObject_->runtime_) gameObject_->runtime_->SetEnabled(this, on);
  else enabled_ = on;
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !destroyPending_;
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!gameObject_ || !gameObject_->runtime_) return {};
  return gameObject_->runtime_->StartRoutine(this, std::move(routine));
}

void Component::StopAllRoutines() {
  if (gameObject_ && gameObject_->runtime_) gameObject_->runtime_->StopRoutines(this);
}

}  // namespace pel
