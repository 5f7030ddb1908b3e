#pragma once
// Component types by name, for scene and template files. Each module registers its types in
// one function of its own, which first calls the same function of the typed modules below it
// (see the README, "Modules"):
//   void RegisterGameTypes(pel::ComponentRegistry& registry) {
//     RegisterGameHintsTypes(registry);
//     registry.Register<Line>("Line");
//   }
// A program calls RegisterProgramTypes once before its first scene loads; the build writes that
// function for it from the modules it links. Registering a type again under the same name does
// nothing, so fixtures may register for every case. Main thread only, before the types are used.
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

// Every type of every module this program links, dependencies first: defined for each program
// by the build (pel_program_types in CMakeLists.txt), so a module linked is a module registered.
void RegisterProgramTypes(ComponentRegistry& registry);

}  // namespace pel

// Registration from static initialisers is gone: a plain archive link drops them. This stops
// code written for it at compile time with the way to fix it.
#define PEL_REGISTER_COMPONENT(T)                                                 \
  static_assert(false, "register " #T                                             \
                       " in its module's Register<Module>Types function instead " \
                       "(README, Modules)")
#define PEL_REGISTER_COMPONENT_AS(T, NAME) PEL_REGISTER_COMPONENT(T)
