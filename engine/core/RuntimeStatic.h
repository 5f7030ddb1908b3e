#pragma once
// Process-wide values that belong to the running game: the single instances, event lists and
// switches that the SDK and the services keep as statics. Each value lives in the current
// Runtime (a RuntimeStaticStore service), made from its initial value on first use and
// destroyed with that Runtime, so a new Runtime (a new test case) starts from scratch and no
// state outlives the objects it refers to.
//
//   static inline pel::RuntimeStatic<bool> Enabled{true};
//   if (*Enabled) ...;   Enabled = false;
//
// Main thread only (asserted). Access needs a live Runtime; TryGet() answers null without one.
#include <cassert>
#include <concepts>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Runtime.h"

namespace pel {

// The storage of every RuntimeStatic of one Runtime. Values are destroyed newest first.
class RuntimeStaticStore final : public RuntimeService {
 public:
  RuntimeStaticStore() = default;
  RuntimeStaticStore(const RuntimeStaticStore&) = delete;
  RuntimeStaticStore& operator=(const RuntimeStaticStore&) = delete;
  ~RuntimeStaticStore() override {
    while (!slots_.empty()) slots_.pop_back();
  }

  // The value registered under key, made by make() when this runtime has none yet.
  template <class T>
  T& Get(const void* key, const std::function<T()>& make) {
    auto it = index_.find(key);
    if (it != index_.end()) return static_cast<Slot<T>*>(it->second)->value;
    auto slot = std::make_unique<Slot<T>>(make());
    T& value = slot->value;
    index_.emplace(key, slot.get());
    slots_.push_back(std::move(slot));
    return value;
  }

 private:
  struct SlotBase {
    virtual ~SlotBase() = default;
  };
  template <class T>
  struct Slot final : SlotBase {
    explicit Slot(T v) : value(std::move(v)) {}
    T value;
  };
  std::unordered_map<const void*, SlotBase*> index_;
  std::vector<std::unique_ptr<SlotBase>> slots_;
};

template <class T>
class RuntimeStatic {
 public:
  // Starts every runtime with a default-constructed value.
  RuntimeStatic() : make_([] { return T{}; }) {}
  // Starts every runtime with a copy of initial.
  explicit RuntimeStatic(T initial) requires std::copy_constructible<T> : make_([initial] { return initial; }) {}
  RuntimeStatic(const RuntimeStatic&) = delete;
  RuntimeStatic& operator=(const RuntimeStatic&) = delete;

  // The current runtime's value; asserts when there is no runtime.
  T& get() const {
    Runtime* rt = Runtime::CurrentOrNull();
    assert(rt && "RuntimeStatic used with no pel::Runtime alive");
    return rt->Service<RuntimeStaticStore>().template Get<T>(this, make_);
  }
  // The current runtime's value, or null when no runtime is alive.
  T* TryGet() const {
    Runtime* rt = Runtime::CurrentOrNull();
    return rt ? &rt->Service<RuntimeStaticStore>().template Get<T>(this, make_) : nullptr;
  }
  // The value a runtime starts with.
  T initial() const { return make_(); }

  T& operator*() const { return get(); }
  T* operator->() const { return &get(); }
  template <class U>
  requires std::assignable_from<T&, U&&> RuntimeStatic& operator=(U&& value) {
    get() = std::forward<U>(value);
    return *this;
  }

 private:
  std::function<T()> make_;
};

}  // namespace pel
