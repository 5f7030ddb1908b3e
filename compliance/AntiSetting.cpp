/*
 * Reads the compliance settings from a JSON resource on first use and keeps them for later calls.
 * A missing or wrongly typed entry leaves that field at its default.
 */
#include "compliance/AntiSetting.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Debug.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Resources.h"
#include "engine/core/RuntimeStatic.h"

namespace {

pel::RuntimeStatic<std::optional<AntiSetting>> loaded;

AntiSetting Load() {
  AntiSetting s;
  pel::LoadJsonResource("Compliance/AntiSetting", [&s](const pel::Json& j, pel::LoadContext&) {
    if (!j.is_object()) return;
    if (auto it = j.find("enabled"); it != j.end() && it->is_boolean()) s.enabled = it->get<bool>();
    // An empty domain is ignored, but an empty probeAddress is accepted and skips the connectivity
    // check.
    if (auto it = j.find("emailDomain"); it != j.end() && it->is_string() && !it->get<std::string>().empty())
      s.emailDomain = it->get<std::string>();
    if (auto it = j.find("probeAddress"); it != j.end() && it->is_string()) s.probeAddress = it->get<std::string>();
  });
  return s;
}

}  // namespace

const AntiSetting& AntiSetting::Get() {
  std::optional<AntiSetting>& s = *loaded;
  // Defaults left by unusable JSON are kept as well, and not read again.
  if (!s) s = Load();
  return *s;
}
