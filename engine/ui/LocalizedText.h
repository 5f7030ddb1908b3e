#pragma once
// Shows a phrase (see Localization) on the Text of the same object, in the current language
// and with the current token values. The text follows language and token changes while the
// component is enabled, and is brought up to date whenever it is enabled again.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace pel {

class LocalizedText : public Component {
 public:
  std::string phrase;  // the phrase name (translation name)

  static void Reflect(Fields<LocalizedText>& f);

  // Shows another phrase.
  void SetPhrase(std::string name);
  // Writes the translation into the Text now.
  void Refresh();
  bool UsesToken(std::string_view token) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<std::string> tokens_;
};

}  // namespace pel
