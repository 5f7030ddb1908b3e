/*
 * Keeps component types in two maps: byName_ leads from a name to a type index, and byType_ from
 * that index to the full record. Add fills both together, which is why a lookup by name can use
 * at() on the second.
 */
#include "engine/core/ComponentRegistry.h"

#include <cassert>
#include <cstdio>

namespace pel {

ComponentRegistry& ComponentRegistry::Get() {
  // Never deleted, so it stays usable while other statics are destroyed.
  static ComponentRegistry* registry = new ComponentRegistry();
  return *registry;
}

const std::vector<FieldInfo>& ComponentRegistry::Empty() {
  static const std::vector<FieldInfo> empty;
  return empty;
}

bool ComponentRegistry::Add(std::type_index index, ComponentType type) {
  auto named = byName_.find(type.name);
  auto typed = byType_.find(index);
  if (named != byName_.end() && named->second == index) return true;  // registered again
  if (named != byName_.end()) {
    // The earlier registration stays. With asserts compiled out, the caller only sees false.
    std::fprintf(stderr, "component type name '%s' registered for two types; give one of them another name\n",
                 type.name.c_str());
    assert(false && "duplicate component type name");
    return false;
  }
  if (typed != byType_.end()) {
    std::fprintf(stderr, "component type '%s' registered again as '%s'; register each type under one name\n",
                 typed->second.name.c_str(), type.name.c_str());
    assert(false && "component type registered under two names");
    return false;
  }
  // The name must be copied here before type is moved from below.
  byName_.emplace(type.name, index);
  byType_.emplace(index, std::move(type));
  return true;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  if (it == byName_.end()) return nullptr;
  return &byType_.at(it->second);
}

const FieldInfo* ComponentRegistry::FindMethod(const ComponentType& type, std::string_view method) {
  // Data fields have no invoke, so one with the same name is passed over.
  for (auto& f : *type.fields)
    if (f.invoke && f.name == method) return &f;
  return nullptr;
}

const ComponentType* ComponentRegistry::Find(const Component& component) const {
  // typeid gives the dynamic type, so an unregistered subclass is not found as its registered
  // base.
  auto it = byType_.find(std::type_index(typeid(component)));
  return it == byType_.end() ? nullptr : &it->second;
}

}  // namespace pel
