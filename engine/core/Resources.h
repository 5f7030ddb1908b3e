#pragma once
// Authored content under the resource roots (the project's resources/ folder, and for tests a
// folder of test resources searched first). Paths are relative and without extension:
// "Vantu/Hint/StageHint" is <root>/Vantu/Hint/StageHint.json.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/LoadContext.h"

namespace pel {

class Resources {
 public:
  explicit Resources(std::vector<std::string> roots);

  const std::vector<std::string>& roots() const { return roots_; }
  // The first existing file <root>/<path><ext> over the roots, in order.
  std::optional<std::string> Locate(const std::string& path, const std::string& ext) const;
  std::optional<std::string> ReadText(const std::string& path, const std::string& ext) const;

  // The default roots: $PELMORA_RESOURCES if set, else the resources folder next to the
  // executable's project, else the source tree's.
  static std::vector<std::string> DefaultRoots();

 private:
  std::vector<std::string> roots_;
};

// Parses path.json and hands it to fn; a missing file or bad JSON is logged and returns false.
bool LoadJsonResource(const std::string& path, const std::function<void(const Json&, LoadContext&)>& fn,
                      bool quietIfMissing = false);

// Reads a settings asset through its field list. Returns false (and logs) when the resource is
// missing or is not JSON; field errors are logged and leave those fields at their defaults.
template <Reflected T>
bool LoadSettingsAsset(const std::string& path, T& out, bool quietIfMissing = false) {
  return LoadJsonResource(
      path, [&](const Json& j, LoadContext& ctx) { LoadFields(&out, FieldsOf<T>(), j, ctx, "settings"); },
      quietIfMissing);
}

}  // namespace pel
