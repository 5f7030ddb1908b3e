#pragma once
// Component types by name, for scene and template files. Register each type once, in its
// source file:   PEL_REGISTER_COMPONENT(Line)
// A registered type must be default-constructible and copy-constructible (Instantiate copies
// components with their copy constructor, then remaps their registered reference fields).
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace pel {

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::function<std::unique_ptr<Component>(const Component&)> clone;
  std::function<void*(Component*)> self;  // the pointer the field list works on
  const std::vector<FieldInfo>* fields = nullptr;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Get();

  template <class T>
  bool Register(const std::string& name) {
    static_assert(std::is_base_of_v<Component, T>);
    ComponentType type;
    type.name = name;
    type.create = [] { return std::unique_ptr<Component>(new T()); };
    type.clone = [](const Component& c) { return std::unique_ptr<Component>(new T(static_cast<const T&>(c))); };
    type.self = [](Component* c) -> void* { return static_cast<T*>(c); };
    if constexpr (Reflected<T>) type.fields = &FieldsOf<T>();
    else type.fields = &Empty();
    return Add(std::type_index(typeid(T)), std::move(type));
  }

  const ComponentType* Find(std::string_view name) const;
  // A method registered with Fields::Method on the type, or null.
  static const FieldInfo* FindMethod(const ComponentType& type, std::string_view method);
  const ComponentType* Find(const Component& component) const;

 private:
  bool Add(std::type_index index, ComponentType type);
  static const std::vector<FieldInfo>& Empty();
  std::unordered_map<std::string, std::type_index> byName_;
  std::unordered_map<std::type_index, ComponentType> byType_;
};

}  // namespace pel

#define PEL_REGISTER_COMPONENT(T) \
  [[maybe_unused]] static const bool pel_registered_##T = ::pel::ComponentRegistry::Get().Register<T>(#T)
#define PEL_REGISTER_COMPONENT_AS(T, NAME) \
  [[maybe_unused]] static const bool pel_registered_##T = ::pel::ComponentRegistry::Get().Register<T>(NAME)
