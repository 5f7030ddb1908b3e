/*
 * Binds button clicks to component methods named in scene files and runs them together with
 * listeners added by code. Load reads each call's texts and argument, then defers the target
 * lookup; once the target is known, Check decides whether the call is good. An empty component
 * name marks a call as left out, and Invoke skips it silently. At click time the type, method and
 * component are looked up again by name, so a component removed since loading is noticed.
 */
#include "engine/ui/ButtonClickEvent.h"

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace pel {
namespace {

const char* KindName(MethodArg::Kind k) {
  switch (k) {
    case MethodArg::Kind::None: return "no argument";
    case MethodArg::Kind::Int: return "an int argument";
    case MethodArg::Kind::Bool: return "a bool argument";
  }
  return "?";
}

// Matches the argument kind as well as the name, which is how overloads are told apart; entries
// without invoke are not callable and are passed over.
const FieldInfo* FindMethod(const ComponentType& type, const std::string& method, MethodArg::Kind kind) {
  for (const FieldInfo& f : *type.fields)
    if (f.invoke && f.name == method && f.argKind == kind) return &f;
  return nullptr;
}

// Compares registered types exactly and returns the first match in the object's component order.
Component* ComponentOfType(const GameObject& o, const ComponentType* type) {
  for (auto& c : o.components())
    if (ComponentRegistry::Get().Find(*c) == type) return c.get();
  return nullptr;
}

}  // namespace

std::string ButtonClickEvent::Check(const GameObject& target, const std::string& component, const std::string& method,
                                    const MethodArg& arg) {
  const ComponentType* type = ComponentRegistry::Get().Find(component);
  if (!type) return "no component type named '" + component + "'";
  if (!ComponentOfType(target, type)) return "object '" + target.name() + "' has no " + component + " component";
  if (FindMethod(*type, method, arg.kind)) return {};
  // The name may exist with other argument kinds, so those are listed: a method registered for int
  // and bool but called without an argument gives "takes an int argument, a bool argument, the
  // call gives no argument".
  std::string have;
  for (const FieldInfo& f : *type->fields)
    if (f.invoke && f.name == method) have += std::string(have.empty() ? "" : ", ") + KindName(f.argKind);
  if (have.empty()) return component + " has no bindable method '" + method + "'";
  return component + "." + method + " takes " + have + ", the call gives " + KindName(arg.kind);
}

Component* PersistentCall::FindTarget() const {
  GameObject* o = target.get();
  if (!o) return nullptr;
  const ComponentType* type = ComponentRegistry::Get().Find(component);
  return type ? ComponentOfType(*o, type) : nullptr;
}

bool PersistentCall::Invoke() const {
  if (component.empty()) return false;  // left out at load, where it was reported
  GameObject* o = target.get();
  if (!o) {
    Debug::LogWarning("[UI] button call " + component + "." + method + " (" + where + "): its target is gone");
    return false;
  }
  const ComponentType* type = ComponentRegistry::Get().Find(component);
  const FieldInfo* fn = type ? FindMethod(*type, method, arg.kind) : nullptr;
  Component* c = type ? ComponentOfType(*o, type) : nullptr;
  if (!fn || !c) {
    Debug::LogWarning("[UI] button call " + component + "." + method + " (" + where + "): object '" + o->name() +
                      "' has no such component now");
    return false;
  }
  fn->invoke(type->self(c), arg);
  return true;
}

int ButtonClickEvent::AddListener(std::function<void()> fn) {
  // Ids count up from 1 and are not reused after a removal, so a stale id cannot remove a newer
  // listener.
  int id = nextId_++;
  listeners_.push_back({id, std::move(fn)});
  return id;
}

void ButtonClickEvent::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void ButtonClickEvent::Invoke() const {
  // A call may change this list (a click that destroys its own button): run a snapshot.
  std::vector<PersistentCall> calls_ = calls;
  // A listener removed during the click still runs this time, and one added during it waits for
  // the next click.
  std::vector<Listener> listeners = listeners_;
  for (const PersistentCall& c : calls_) c.Invoke();
  // Calling an empty std::function would throw, so those are skipped.
  for (const Listener& l : listeners)
    if (l.fn) l.fn();
}

void FieldCodec<ButtonClickEvent>::Load(ButtonClickEvent& v, const Json& j, LoadContext& ctx) {
  if (!j.is_array()) {
    ctx.Error("expected an array of calls, got " + json::TypeName(j));
    return;
  }
  // Sized first: the deferred bindings point into the elements, which must not move.
  v.calls.clear();
  // One slot per array entry, even for bad ones, so that index i in the file stays index i in
  // calls.
  v.calls.resize(j.size());
  std::vector<bool> good(j.size(), false);
  for (std::size_t i = 0; i < j.size(); ++i) {
    ctx.Push(i);
    const Json& e = j[i];
    PersistentCall& call = v.calls[i];
    call.where = ctx.resource() + " at " + ctx.Where();
    if (!e.is_object()) {
      ctx.Error("expected a call {\"target\", \"component\", \"method\", \"arg\"}, got " + json::TypeName(e));
      // The slot keeps its empty component, which already marks it as left out.
      ctx.Pop();
      continue;
    }
    bool ok = true;
    // An unknown member is reported but does not set ok to false, so the call can still be bound.
    for (auto it = e.begin(); it != e.end(); ++it)
      if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg") {
        ctx.Push(it.key());
        ctx.Error("unknown member '" + it.key() + "' of a call (target, component, method, arg)");
        ctx.Pop();
      }
    // Pushes the key before reading, so errors name the exact place. Failures only clear ok, which
    // lets one load report a bad component and a bad method together.
    auto readText = [&](const char* key, std::string& out) {
      const Json* m = json::Find(e, key);
      ctx.Push(key);
      if (!m) {
        ctx.Error(std::string("a call needs \"") + key + "\"");
        ok = false;
      } else if (!json::Read(*m, out, ctx)) {
        ok = false;
      }
      ctx.Pop();
    };
    readText("component", call.component);
    readText("method", call.method);
    // A missing or null "arg" leaves the default argument in place. 2 becomes an int and true a
    // bool, while 2.5 or a string is an error.
    if (const Json* a = json::Find(e, "arg")) {
      ctx.Push("arg");
      if (a->is_boolean()) {
        call.arg.kind = MethodArg::Kind::Bool;
        call.arg.boolValue = a->get<bool>();
      } else if (a->is_number_integer()) {
        // The kind is set only once the value has been read successfully.
        if (json::Read(*a, call.arg.intValue, ctx)) call.arg.kind = MethodArg::Kind::Int;
        else ok = false;
      } else if (!a->is_null()) {
        ctx.Error("a call's \"arg\" is an int or a bool, got " + json::TypeName(*a));
        ok = false;
      }
      ctx.Pop();
    }
    const Json* t = json::Find(e, "target");
    if (!t) {
      ctx.Error("a call needs \"target\": \"#id\"");
      ok = false;
    }
    if (ok) {
      ctx.Push("target");
      bool isNull = false;
      std::size_t index = i;
      // The callback captures v by reference and the slot by index, so the event must stay at its
      // address until the callback has run. It reads component, method and arg from the slot then,
      // which is why they are filled in first.
      detail::DeferHandle(
          *t, ctx,
          [&v, index](GameObject* target, std::string& whyNot) {
            if (index >= v.calls.size()) return true;  // replaced by a later value in the same file
            PersistentCall& c = v.calls[index];
            whyNot = ButtonClickEvent::Check(*target, c.component, c.method, c.arg);
            if (!whyNot.empty()) {
              c.component.clear();  // marks the call as left out
              return false;
            }
            c.target = target;
            return true;
          },
          isNull);
      if (isNull) {
        ctx.Error("a call's target cannot be null");
        call.component.clear();
      }
      ctx.Pop();
    } else {
      // Drops a call with any error above, even if its component name was read correctly.
      call.component.clear();
    }
    ctx.Pop();
  }
}

void FieldCodec<ButtonClickEvent>::Remap(ButtonClickEvent& v, const RemapTable& t) {
  // Only the target refers to an object; component and method are plain names that hold for any
  // copy.
  for (auto& c : v.calls) FieldCodec<Handle<GameObject>>::Remap(c.target, t);
}

}  // namespace pel
