/*
 * Keeps the Text beside it showing a phrase. Enabling registers with Localization and refreshes at
 * once, and disabling unregisters. Each refresh also stores the phrase's token names, which
 * UsesToken searches.
 */
#include "engine/ui/LocalizedText.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Localization.h"
#include "engine/ui/Text.h"

namespace pel {

void LocalizedText::Reflect(Fields<LocalizedText>& f) { f.Add("phrase", &LocalizedText::phrase); }

void LocalizedText::SetPhrase(std::string name) {
  phrase = std::move(name);
  Refresh();
}

void LocalizedText::Refresh() {
  if (!gameObject() || !gameObject()->isLive()) return;
  if (phrase.empty()) {
    tokens_.clear();
    return;  // nothing chosen yet: the authored text stays
  }
  Localization& loc = Localization::Get();
  // Reads the raw text, because the translation has its tokens already replaced.
  tokens_ = Localization::TokensIn(loc.GetRawText(phrase));
  Text* text = GetComponent<Text>();
  if (!text) {
    Debug::LogWarning("[Localization] '" + name() + "' has a LocalizedText but no Text to show it on");
    return;
  }
  text->text = loc.GetTranslation(phrase);
}

bool LocalizedText::UsesToken(std::string_view token) const {
  return std::find(tokens_.begin(), tokens_.end(), token) != tokens_.end();
}

void LocalizedText::OnEnable() {
  Localization::Get().Register(this);
  Refresh();
}

void LocalizedText::OnDisable() {
  // Looks the service up with FindService rather than Get, which would make one merely to
  // unregister from it.
  if (Runtime::CurrentOrNull())
    if (auto* loc = Runtime::Current().FindService<Localization>()) loc->Unregister(this);
}

}  // namespace pel
