#pragma once
// The namespace-qualified name of a C++ type as the compiler spells it ("Pelmora::PelmoraSetting").
#include <string>
#include <typeinfo>

namespace pel {
std::string QualifiedTypeName(const std::type_info& type);

template <class T>
std::string QualifiedTypeName() {
  return QualifiedTypeName(typeid(T));
}

// The settings resource name of a type: the second piece of its qualified name split at "::"
// (the class name of a type in a one-level namespace), or the whole name when it has no
// namespace.
std::string SettingsResourceName(const std::string& qualifiedName);
}  // namespace pel
