// The game registers every component type its authored content names: a scene or template under
// resources/ that names a type no linked module registers fails here, not as a log line when
// the file happens to load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Resources.h"

namespace {

namespace fs = std::filesystem;

// Type name -> the files (and where in them) that name it: component entries ("components":
// [{"type": ...}]) and the component a button's click calls ({"component": ..., "method": ...}).
void CollectTypes(const nlohmann::json& j, const std::string& where,
                  std::map<std::string, std::set<std::string>>& out) {
  if (j.is_object()) {
    if (auto c = j.find("components"); c != j.end() && c->is_array())
      for (const auto& component : *c)
        if (component.is_object() && component.contains("type") && component["type"].is_string())
          out[component["type"].get<std::string>()].insert(where);
    if (j.contains("component") && j.contains("method") && j["component"].is_string())
      out[j["component"].get<std::string>()].insert(where + " (a button's call)");
    for (const auto& [key, value] : j.items()) CollectTypes(value, where, out);
  } else if (j.is_array()) {
    for (const auto& value : j) CollectTypes(value, where, out);
  }
}

TEST(TypeRegistration, EveryComponentTypeThatAuthoredContentNamesIsRegisteredByTheGame) {
  pel::ComponentRegistry& registry = pel::ComponentRegistry::Get();
  pel::RegisterProgramTypes(registry);

  std::map<std::string, std::set<std::string>> named;
  int files = 0;
  for (const std::string& root : pel::Resources::DefaultRoots()) {
    if (!fs::is_directory(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path());
      nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
      ASSERT_FALSE(j.is_discarded()) << entry.path();
      ++files;
      CollectTypes(j, fs::relative(entry.path(), root).string(), named);
    }
  }
  ASSERT_GT(files, 0) << "no resources found";
  // The menu and play scenes name the game's own types: the walk saw them.
  ASSERT_TRUE(named.count("LevelManager") && named.count("Manager")) << "the scenes were not read";

  for (const auto& [type, where] : named) {
    if (registry.Find(type)) continue;
    std::string list;
    for (const auto& w : where) list += "\n  " + w;
    ADD_FAILURE() << "component type '" << type << "' is not registered; named in:" << list;
  }
}

}  // namespace
