/*
 * Forwards a named token's reads and writes to the Localization service, so the field itself holds
 * no value.
 */
#include "engine/ui/LocalizationToken.h"

#include "engine/core/Debug.h"
#include "engine/ui/Localization.h"

namespace pel {

void LocalizationToken::SetValue(std::string v) const {
  if (name.empty()) {
    Debug::LogWarning("[Localization] a token field without a name was set");
    return;
  }
  Localization::Get().SetToken(name, std::move(v));
}

std::string LocalizationToken::value() const { return Localization::Get().GetToken(name); }

}  // namespace pel
