#pragma once
// Phrase tables and tokens. A table is a JSON resource per language, "Localization/en" and
// "Localization/zh-Hans": one object from phrase names to texts,
//   { "CantCollide": "Can't draw there!", "LevelTitle": "Level {[LEVEL]}" }
// A text may hold tokens written {[NAME]} (letters, digits, underscore); each is replaced by the
// token's value set from code (SetToken), or by nothing while the token has no value. A phrase
// missing from the current language falls back to English, then to the phrase name itself
// (logged once per phrase).
//
// The language: PELMORA_LANGUAGE when set, else the system locale (LC_ALL, LC_MESSAGES, LANG):
// anything starting with "zh" is "zh-Hans", everything else "en"; SetLanguage overrides both.
// Changing the language or a token refreshes every enabled LocalizedText that it affects.
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace pel {

class LocalizedText;

class Localization : public RuntimeService {
 public:
  static constexpr const char* kEnglish = "en";
  static constexpr const char* kChineseSimplified = "zh-Hans";

  Localization();
  // The live runtime's service; made on first use.
  static Localization& Get();

  const std::string& language() const { return language_; }
  // Switches the language ("zh", "zh_CN.UTF-8" and "zh-Hans" all mean zh-Hans) and refreshes
  // every localized text.
  void SetLanguage(std::string_view language);
  // The language of the process environment, without the PELMORA_LANGUAGE override.
  static std::string SystemLanguage();
  // A language or locale name as a table name.
  static std::string Normalize(std::string_view name);

  // The phrase's text in the current language with its tokens replaced.
  std::string GetTranslation(std::string_view phrase);
  // The phrase's text as written in the table, tokens and all; empty when it is in none.
  std::string GetRawText(std::string_view phrase);
  bool HasPhrase(std::string_view phrase);

  // Sets a token's value and refreshes every localized text whose phrase uses it.
  void SetToken(std::string_view name, std::string value);
  std::string GetToken(std::string_view name) const;
  bool HasToken(std::string_view name) const;
  // Replaces the tokens of a text.
  std::string Expand(std::string_view text) const;
  // The names of the tokens a text uses, in order of first use.
  static std::vector<std::string> TokensIn(std::string_view text);

  // Localized texts register while enabled.
  void Register(LocalizedText* text);
  void Unregister(LocalizedText* text);
  void RefreshAll();

 private:
  using Table = std::unordered_map<std::string, std::string>;
  const Table& TableFor(const std::string& language);
  const std::string* Find(std::string_view phrase);

  std::string language_;
  std::map<std::string, Table> tables_;
  std::unordered_map<std::string, std::string> tokens_;
  std::vector<Handle<LocalizedText>> texts_;
  std::unordered_map<std::string, bool> reportedMissing_;
};

}  // namespace pel
