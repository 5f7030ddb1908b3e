/*
 * Holds the single journal, built on first use, and registers Probe under the name "Probe".
 */
#include "Probe.h"

#include "engine/core/ComponentRegistry.h"

namespace pel::test {
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}
}  // namespace pel::test

namespace pel::test {
void RegisterTestTypes(ComponentRegistry& registry) { registry.Register<Probe>("Probe"); }
}  // namespace pel::test
