#include "Probe.h"

#include "engine/core/ComponentRegistry.h"

namespace pel::test {
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}
}  // namespace pel::test

using pel::test::Probe;
PEL_REGISTER_COMPONENT(Probe);
