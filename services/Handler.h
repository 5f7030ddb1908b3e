#pragma once
// A callback as the timer service and its callers hold it: a bound call of a function, on a
// target object or on none. Two handlers are equal when they call the same function on the
// same target; a handler made from a lambda or another function object is equal only to its
// own copies. Handler<> takes no arguments, Handler<float> one, and so on. Copying a handler
// shares its callable (no allocation); an empty handler calls nothing.
//
//   Handler<> a(this, &Spawner::Spawn);           // a == Handler<>(this, &Spawner::Spawn)
//   Handler<float> b([this](float t) { Fill(t); }); // b == a copy of b only
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace pel::detail {
// Identity of a callback: what it calls and on which target.
struct HandlerKey {
  const void* target = nullptr;
  std::array<unsigned char, 16> function{};  // the function (or member function) pointer's bytes
  std::uint64_t serial = 0;                  // for function objects: unique per made handler
  const std::type_info* kind = nullptr;      // type of the function pointer, or of the object
  bool operator==(const HandlerKey& o) const {
    if (kind == nullptr || o.kind == nullptr) return kind == o.kind;
    return target == o.target && function == o.function && serial == o.serial && *kind == *o.kind;
  }
};
// A serial never handed out before in this process.
std::uint64_t NextHandlerSerial();
}  // namespace pel::detail

template <class... Args>
class Handler {
 public:
  using Function = void (*)(Args...);

  // None.
  Handler() = default;
  Handler(std::nullptr_t) {}
  // A free (or static member) function.
  Handler(Function fn) {
    if (!fn) return;
    key_.kind = &typeid(Function);
    std::memcpy(key_.function.data(), &fn, sizeof fn);
    call_ = std::make_shared<const std::function<void(Args...)>>(fn);
  }
  // fn called on target. target must outlive every call of the handler.
  template <class T, class U>
  requires std::is_base_of_v<U, T> Handler(T* target, void (U::*fn)(Args...)) { Bind(target, fn); }
  template <class T, class U>
  requires std::is_base_of_v<U, T> Handler(const T* target, void (U::*fn)(Args...) const) { Bind(target, fn); }
  // A lambda or other function object. One without captures counts as its function.
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, Handler> && std::is_invocable_r_v<void, std::decay_t<F>&, Args...>)
      Handler(F&& fn) {
    if constexpr (std::is_convertible_v<std::decay_t<F>, Function>) {
      *this = Handler(static_cast<Function>(fn));
    } else {
      key_.kind = &typeid(std::decay_t<F>);
      key_.serial = pel::detail::NextHandlerSerial();
      call_ = std::make_shared<const std::function<void(Args...)>>(std::forward<F>(fn));
    }
  }

  explicit operator bool() const { return call_ != nullptr; }
  // Calls the function; does nothing when empty.
  void operator()(Args... args) const {
    if (call_) (*call_)(args...);
  }
  // Same function on the same target (two empty handlers are equal).
  friend bool operator==(const Handler& a, const Handler& b) { return a.key_ == b.key_; }
  const pel::detail::HandlerKey& key() const { return key_; }

 private:
  template <class T, class M>
  void Bind(T* target, M fn) {
    static_assert(sizeof(M) <= sizeof(pel::detail::HandlerKey::function), "member function pointer too wide");
    if (!target || !fn) return;
    key_.target = target;
    key_.kind = &typeid(M);
    std::memcpy(key_.function.data(), &fn, sizeof fn);
    call_ = std::make_shared<const std::function<void(Args...)>>(
        [target, fn](Args... args) { (target->*fn)(std::forward<Args>(args)...); });
  }

  pel::detail::HandlerKey key_;
  std::shared_ptr<const std::function<void(Args...)>> call_;
};
