#pragma once
// Identity for everything that lives in a scene, and the weak handle through which everything
// else refers to it. A handle reads absent (null) from the moment its object is deleted, which
// for scene objects and components is the end of the frame in which they were destroyed.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pel {

class Object;

namespace detail {
struct Life {
  Object* object = nullptr;
};
}  // namespace detail

class Object {
 public:
  Object();
  // A copy is a new object with an identity of its own.
  Object(const Object&);
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();

  const std::shared_ptr<detail::Life>& life() const { return life_; }
  std::uint64_t InstanceId() const { return id_; }

 private:
  std::shared_ptr<detail::Life> life_;
  std::uint64_t id_;
};

// Weak reference to an Object subtype. Never dangles: get() is null once the object is gone.
// Two handles compare equal when they point to the same live object (or are both absent).
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* object) : life_(object ? object->life() : nullptr) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.get())) {}

  T* get() const { return life_ && life_->object ? static_cast<T*>(life_->object) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // True when the handle was set to an object that has since been deleted.
  bool IsExpired() const { return life_ && !life_->object; }
  void Reset() { life_.reset(); }

  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
  friend bool operator==(const Handle& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  std::shared_ptr<detail::Life> life_;
};

}  // namespace pel
