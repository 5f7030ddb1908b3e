#pragma once
// What a button does when clicked: calls bound in the scene file, then listeners added by code.
// A bound call names an object of the same file, a component type on it and a method that the
// type registered with Fields::Method, with an optional int or bool argument:
//   "onClick": [ {"target": "#manager", "component": "Manager", "method": "GoToNextLevel"},
//                {"target": "#manager", "component": "Manager", "method": "HintOnClick", "arg": 2} ]
// The argument picks among methods of one name (HintOnClick(bool) and HintOnClick(int)). A call
// that does not resolve is reported when the file loads, naming the file and the place, and is
// left out. Listeners added by code are not copied with the button.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"

namespace pel {

class Component;
class GameObject;
struct ComponentType;

struct PersistentCall {
  Handle<GameObject> target;
  std::string component;
  std::string method;
  MethodArg arg;
  std::string where;  // file and place it was read from, for messages at click time

  // Calls the method on the target's component; false (logged) when the target or the
  // component is gone.
  bool Invoke() const;
  // The component the call goes to, or null.
  Component* FindTarget() const;
};

class ButtonClickEvent {
 public:
  ButtonClickEvent() = default;
  // Copies the bound calls only: a listener belongs to the code that added it.
  ButtonClickEvent(const ButtonClickEvent& other) : calls(other.calls) {}
  ButtonClickEvent& operator=(const ButtonClickEvent& other) {
    calls = other.calls;
    return *this;
  }

  std::vector<PersistentCall> calls;

  // Returns an id for RemoveListener.
  int AddListener(std::function<void()> fn);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  // Bound calls in file order, then listeners in the order they were added.
  void Invoke() const;

  // Checks one bound call against a target object, as the loader does; empty when it is good.
  static std::string Check(const GameObject& target, const std::string& component, const std::string& method,
                           const MethodArg& arg);

 private:
  struct Listener {
    int id;
    std::function<void()> fn;
  };
  std::vector<Listener> listeners_;
  int nextId_ = 1;
};

template <>
struct FieldCodec<ButtonClickEvent> {
  static constexpr bool kHasRefs = true;
  static void Load(ButtonClickEvent& v, const Json& j, LoadContext& ctx);
  static void Remap(ButtonClickEvent& v, const RemapTable& t);
};

}  // namespace pel
