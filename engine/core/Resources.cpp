/*
 * Finds resource files under an ordered list of roots and reads them whole. LoadJsonResource
 * builds on that: it reads through the current Runtime, parses the text and passes the JSON to a
 * callback. Failures come back as false or an empty optional.
 */
#include "engine/core/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/JsonText.h"
#include "engine/core/Runtime.h"

#ifndef PEL_SOURCE_RESOURCE_DIR
#define PEL_SOURCE_RESOURCE_DIR "resources"
#endif

namespace pel {
namespace fs = std::filesystem;

Resources::Resources(std::vector<std::string> roots) : roots_(std::move(roots)) {}

std::vector<std::string> Resources::DefaultRoots() {
  // The candidates add up rather than replace each other, and Locate takes the first hit, so a
  // file absent from an earlier root can still come from a later one.
  std::vector<std::string> roots;
  if (const char* env = std::getenv("PELMORA_RESOURCES"); env && *env) roots.emplace_back(env);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Climbs from the executable's folder to the nearest ancestor holding resources/Scenes:
    // /a/build/bin/app finds /a/resources if nothing lies nearer.
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
      if (fs::is_directory(dir / "resources" / "Scenes", ec)) {
        roots.push_back((dir / "resources").string());
        break;
      }
    }
  }
  roots.emplace_back(PEL_SOURCE_RESOURCE_DIR);
  return roots;
}

std::optional<std::string> Resources::Locate(const std::string& path, const std::string& ext) const {
  // Resource paths are relative and never climb out of their root.
  fs::path rel(path + ext);
  if (path.empty() || rel.is_absolute()) return std::nullopt;
  // Compares whole path parts, so "a..b" passes while "a/../b" is refused.
  for (auto& part : rel)
    if (part == "..") return std::nullopt;
  std::error_code ec;
  for (auto& root : roots_) {
    fs::path full = fs::path(root) / rel;
    if (fs::is_regular_file(full, ec)) return full.string();
  }
  return std::nullopt;
}

std::optional<std::string> Resources::ReadText(const std::string& path, const std::string& ext) const {
  auto file = Locate(path, ext);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool LoadJsonResource(const std::string& path, const std::function<void(const Json&, LoadContext&)>& fn,
                      bool quietIfMissing) {
  auto text = Runtime::Current().resources().ReadText(path, ".json");
  if (!text) {
    if (!quietIfMissing) Debug::LogError("[Resource] " + path + ".json: missing");
    return false;
  }
  Json j;
  std::string why;
  if (!ReadJson(*text, path + ".json", j, why)) {
    Debug::LogError("[Resource] " + why);
    return false;
  }
  LoadContext ctx(path + ".json");
  fn(j, ctx);
  // Runs after fn, once the whole document has been read.
  ctx.ResolveReferences();
  return true;
}

}  // namespace pel
