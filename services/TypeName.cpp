/*
 * Makes compiler type names readable and extracts one piece of them.
 */
#include "services/TypeName.h"

#include <cstdlib>
#include <memory>

#include <cxxabi.h>

namespace pel {

std::string QualifiedTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns malloc'ed text, hence std::free; on failure the raw name is used.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string SettingsResourceName(const std::string& qualifiedName) {
  const auto first = qualifiedName.find("::");
  if (first == std::string::npos) return qualifiedName;
  // For "A::B::C", start is 3 and next is 4, giving "B".
  const auto start = first + 2;
  const auto next = qualifiedName.find("::", start);
  return qualifiedName.substr(start, next == std::string::npos ? std::string::npos : next - start);
}

}  // namespace pel
