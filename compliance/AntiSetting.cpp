/*
 * Reads the compliance settings from a JSON resource the first time they are asked for and keeps
 * the result for later calls. Load starts from the struct's defaults and overwrites a field only
 * when its value passes that key's check, so one bad entry does not cost the others.
 */
#include "compliance/AntiSetting.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Debug.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Resources.h"
#include "engine/core/RuntimeStatic.h"

namespace {

// Empty until the first Get; a filled value means the resource has been tried, even if only
// defaults came out of it.
pel::RuntimeStatic<std::optional<AntiSetting>> loaded;

AntiSetting Load() {
  AntiSetting s;
  pel::LoadJsonResource("Compliance/AntiSetting", [&s](const pel::Json& j, pel::LoadContext&) {
    const char* where = "[Anti] Compliance/AntiSetting.json";
    if (!j.is_object()) {
      pel::Debug::LogError(std::string(where) + " is not an object; the defaults are used");
      return;
    }
    auto bad = [where](const std::string& key, const pel::Json& v, const char* want) {
      // The offending value is cut to 40 characters to keep the log line short.
      pel::Debug::LogWarning(std::string(where) + ": \"" + key + "\" is " + v.dump().substr(0, 40) + ", not " + want +
                             "; the default is kept");
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const pel::Json& v = *it;
      if (key == "enabled") {
        if (v.is_boolean()) s.enabled = v.get<bool>();
        else bad(key, v, "true or false");
      } else if (key == "emailDomain") {
        // A value that is not a string becomes empty and so fails the host test.
        // "player.pelmora.game" passes; "localhost" has no dot and is refused.
        const std::string d = v.is_string() ? v.get<std::string>() : "";
        // A host name: letters, digits, dots and dashes, with a dot inside.
        const bool host = !d.empty() &&
                          d.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") == std::string::npos &&
                          d.find('.') != std::string::npos && d.front() != '.' && d.back() != '.';
        if (host) s.emailDomain = d;
        else bad(key, v, "a lower-case host name");
      } else if (key == "probeAddress") {
        // Empty is a valid address here, so a value that is not a string becomes "-", which fails
        // the test below.
        const std::string a = v.is_string() ? v.get<std::string>() : "-";
        if (a.empty() || a.rfind("https://", 0) == 0 || a.rfind("http://", 0) == 0) s.probeAddress = a;
        else bad(key, v, "an http(s) address or empty");
      } else {
        pel::Debug::LogWarning(std::string(where) + ": the key \"" + key + "\" is unknown and ignored");
      }
    }
  });
  return s;
}

}  // namespace

const AntiSetting& AntiSetting::Get() {
  std::optional<AntiSetting>& s = *loaded;
  if (!s) s = Load();
  return *s;
}
