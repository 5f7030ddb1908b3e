/*
 * Resolves a held phrase name through the Localization service; an empty name skips it.
 */
#include "engine/ui/LocalizationPhrase.h"

#include "engine/ui/Localization.h"

namespace pel {

std::string LocalizationPhrase::Translation() const {
  return name.empty() ? std::string() : Localization::Get().GetTranslation(name);
}

}  // namespace pel
