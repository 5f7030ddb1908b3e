#pragma once
// The field registry: each component type (and each settings or record struct) lists its
// authored fields once, in a static Reflect function:
//
//   static void Reflect(pel::Fields<Line>& f) {
//     f.Add("drawingCounter", &Line::drawingCounter).Add("edgeCol", &Line::edgeCol);
//   }
//
// That one list drives loading from JSON, and the remapping of references when an object tree
// is copied. A field's kind follows from its C++ type through FieldCodec<T>: numbers, bool,
// strings, enums (as integers), Vec2/Vec3/Color (arrays), Handle<GameObject> and
// Handle<Component type> ("#id" inside the same file), Prefab (a template path), vectors of
// any of these, structs with their own Reflect, and shared assets (a type with a static
// LoadAsset(path, ctx)).
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/LoadContext.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace pel {

class GameObject;

// Original object (or component) of a copied tree to its copy.
class RemapTable {
 public:
  void Add(const Object* original, Object* copy) { map_[original] = copy; }
  Object* Find(const Object* original) const {
    auto it = map_.find(original);
    return it == map_.end() ? nullptr : it->second;
  }
  std::size_t size() const { return map_.size(); }

 private:
  std::unordered_map<const Object*, Object*> map_;
};

template <class T, class = void>
struct FieldCodec;

// The argument a bound method (a button's click) is called with.
struct MethodArg {
  enum class Kind { None, Int, Bool } kind = Kind::None;
  int intValue = 0;
  bool boolValue = false;
};

struct FieldInfo {
  std::string name;
  std::function<void(void* owner, const Json& value, LoadContext& ctx)> load;
  std::function<void(void* owner, const RemapTable& table)> remap;  // empty when no references
  // Set for methods that scene files may bind by name (buttons); such entries load nothing.
  std::function<void(void* owner, const MethodArg& arg)> invoke;
  MethodArg::Kind argKind = MethodArg::Kind::None;
};

template <class C>
class Fields {
 public:
  explicit Fields(std::vector<FieldInfo>* list) : list_(list) {}

  template <class M, class B>
  requires std::is_base_of_v<B, C> Fields& Add(std::string name, M B::*member) {
    FieldInfo info;
    info.name = std::move(name);
    info.load = [member](void* owner, const Json& j, LoadContext& ctx) {
      FieldCodec<M>::Load(static_cast<C*>(owner)->*member, j, ctx);
    };
    if constexpr (FieldCodec<M>::kHasRefs) {
      info.remap = [member](void* owner, const RemapTable& t) {
        FieldCodec<M>::Remap(static_cast<C*>(owner)->*member, t);
      };
    }
    list_->push_back(std::move(info));
    return *this;
  }

  // Methods callable by name from scene files: void(), void(int) or void(bool).
  template <class B>
  requires std::is_base_of_v<B, C> Fields& Method(std::string name, void (B::*fn)()) {
    return AddMethod(std::move(name), MethodArg::Kind::None,
                     [fn](void* o, const MethodArg&) { (static_cast<C*>(o)->*fn)(); });
  }
  template <class B>
  requires std::is_base_of_v<B, C> Fields& Method(std::string name, void (B::*fn)(int)) {
    return AddMethod(std::move(name), MethodArg::Kind::Int,
                     [fn](void* o, const MethodArg& a) { (static_cast<C*>(o)->*fn)(a.intValue); });
  }
  template <class B>
  requires std::is_base_of_v<B, C> Fields& Method(std::string name, void (B::*fn)(bool)) {
    return AddMethod(std::move(name), MethodArg::Kind::Bool,
                     [fn](void* o, const MethodArg& a) { (static_cast<C*>(o)->*fn)(a.boolValue); });
  }

 private:
  Fields& AddMethod(std::string name, MethodArg::Kind kind, std::function<void(void*, const MethodArg&)> fn) {
    FieldInfo info;
    info.name = std::move(name);
    info.invoke = std::move(fn);
    info.argKind = kind;
    list_->push_back(std::move(info));
    return *this;
  }

 public:

 private:
  std::vector<FieldInfo>* list_;
};

template <class T>
concept Reflected = requires(Fields<T>& f) {
  T::Reflect(f);
};

template <Reflected T>
const std::vector<FieldInfo>& FieldsOf() {
  static const std::vector<FieldInfo> list = [] {
    std::vector<FieldInfo> v;
    Fields<T> f(&v);
    T::Reflect(f);
    return v;
  }();
  return list;
}

// Loads the members of a JSON object into owner through its field list. Unknown members are
// warned about; missing ones keep their defaults.
void LoadFields(void* owner, const std::vector<FieldInfo>& fields, const Json& j, LoadContext& ctx,
                std::string_view typeName, const std::vector<std::string>& ignored = {});
void RemapFields(void* owner, const std::vector<FieldInfo>& fields, const RemapTable& table);

#define PEL_SCALAR_CODEC(T)                                  \
  template <>                                                \
  struct FieldCodec<T> {                                     \
    static constexpr bool kHasRefs = false;                  \
    static void Load(T& v, const Json& j, LoadContext& ctx); \
    static void Remap(T&, const RemapTable&) {}              \
  };
PEL_SCALAR_CODEC(bool)
PEL_SCALAR_CODEC(int)
PEL_SCALAR_CODEC(long long)
PEL_SCALAR_CODEC(float)
PEL_SCALAR_CODEC(double)
PEL_SCALAR_CODEC(std::string)
PEL_SCALAR_CODEC(Vec2)
PEL_SCALAR_CODEC(Vec3)
PEL_SCALAR_CODEC(Color)
#undef PEL_SCALAR_CODEC

// An enum stored in files by name (its position in `names`) or by number. `what` names it in
// error messages and `choices` lists the names there. False, with the error reported and the
// value left as it was, for an unknown name or a number out of range.
bool ReadNamedEnum(int& value, std::span<const char* const> names, const char* what, const char* choices, const Json& j,
                   LoadContext& ctx);

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr bool kHasRefs = false;
  static void Load(E& v, const Json& j, LoadContext& ctx) {
    long long n = static_cast<long long>(v);
    if (json::Read(j, n, ctx)) v = static_cast<E>(n);
  }
  static void Remap(E&, const RemapTable&) {}
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static constexpr bool kHasRefs = FieldCodec<T>::kHasRefs;
  static void Load(std::vector<T>& v, const Json& j, LoadContext& ctx) {
    if (!json::IsArray(j)) {
      ctx.Error("expected an array, got " + json::TypeName(j));
      return;
    }
    // Sized first: deferred references point into the elements, which must not move.
    v.clear();
    v.resize(json::Size(j));
    for (std::size_t i = 0; i < v.size(); ++i) {
      ctx.Push(i);
      FieldCodec<T>::Load(v[i], json::At(j, i), ctx);
      ctx.Pop();
    }
  }
  static void Remap(std::vector<T>& v, const RemapTable& t) {
    for (auto& e : v) FieldCodec<T>::Remap(e, t);
  }
};

template <class T>
requires Reflected<T>
struct FieldCodec<T> {
  static constexpr bool kHasRefs = true;
  static void Load(T& v, const Json& j, LoadContext& ctx) { LoadFields(&v, FieldsOf<T>(), j, ctx, "record"); }
  static void Remap(T& v, const RemapTable& t) { RemapFields(&v, FieldsOf<T>(), t); }
};

namespace detail {
template <class T, class G>
T* FindComponentOn(G* object) {
  return object->template GetComponent<T>();
}
// Reads "#id" (or null) and defers the binding; defined in Fields.cpp.
void DeferHandle(const Json& j, LoadContext& ctx, LoadContext::Binder bind, bool& isNull);
}  // namespace detail

template <class T>
struct FieldCodec<Handle<T>> {
  static constexpr bool kHasRefs = true;
  static void Load(Handle<T>& h, const Json& j, LoadContext& ctx) {
    bool isNull = false;
    detail::DeferHandle(
        j, ctx,
        [&h](GameObject* target, std::string& whyNot) {
          if constexpr (std::is_same_v<T, GameObject>) {
            h = target;
            return true;
          } else {
            T* c = detail::FindComponentOn<T>(target);
            if (!c) {
              whyNot = "the object has no component of the expected type";
              return false;
            }
            h = c;
            return true;
          }
        },
        isNull);
    if (isNull) h = nullptr;
  }
  static void Remap(Handle<T>& h, const RemapTable& t) {
    if (T* cur = h.get())
      if (Object* copy = t.Find(cur)) h = static_cast<T*>(copy);
  }
};

template <class T>
concept LoadableAsset = requires(const std::string& path, LoadContext& ctx) {
  { T::LoadAsset(path, ctx) } -> std::same_as<std::shared_ptr<T>>;
};

// A shared asset referred to by resource path: "Materials/Body".
template <LoadableAsset T>
struct FieldCodec<std::shared_ptr<T>> {
  static constexpr bool kHasRefs = false;
  static void Load(std::shared_ptr<T>& v, const Json& j, LoadContext& ctx) {
    if (json::IsNull(j)) {
      v.reset();
      return;
    }
    std::string path;
    if (json::Read(j, path, ctx)) v = T::LoadAsset(path, ctx);
  }
  static void Remap(std::shared_ptr<T>&, const RemapTable&) {}
};

}  // namespace pel
