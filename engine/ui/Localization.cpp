/*
 * Looks up phrases by name in per-language tables and fills in tokens written as {[name]}. A table
 * is loaded from resources the first time its language is needed, and a phrase missing from the
 * current language is sought in English. Changing the language or a token's value refreshes the
 * registered LocalizedText components, through handles that go null when a component is gone. New
 * state is stored before the refresh, so the texts read the new values.
 */
#include "engine/ui/Localization.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/Resources.h"
#include "engine/ui/LocalizedText.h"

namespace pel {
namespace {

bool IsTokenChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// An unset variable and an empty one both come back as an empty string, so callers treat them
// alike.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Calls fn(literal) and fn for each token, in order; a "{[" without a closing "]}" or with
// other characters inside is literal text.
template <class Literal, class TokenFn>
void Scan(std::string_view text, Literal&& literal, TokenFn&& token) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find("{[", i);
    if (open == std::string_view::npos) break;
    std::size_t j = open + 2;
    while (j < text.size() && IsTokenChar(text[j])) ++j;
    if (j > open + 2 && j + 1 < text.size() && text[j] == ']' && text[j + 1] == '}') {
      literal(text.substr(i, open - i));
      token(text.substr(open + 2, j - open - 2));
      i = j + 2;
    } else {
      literal(text.substr(i, open + 2 - i));
      i = open + 2;
    }
  }
  literal(text.substr(std::min(i, text.size())));
}

}  // namespace

// The environment variable overrides the system's locale; either way the result has gone through
// Normalize or is English.
Localization::Localization() {
  std::string chosen = Env("PELMORA_LANGUAGE");
  language_ = chosen.empty() ? SystemLanguage() : Normalize(chosen);
}

Localization& Localization::Get() { return Runtime::Current().Service<Localization>(); }

// Only the first two letters matter, in any case: "zh_CN.UTF-8" and "ZH" give Simplified Chinese,
// and everything else, such as "fr", gives English.
std::string Localization::Normalize(std::string_view name) {
  std::string lower;
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower.rfind("zh", 0) == 0) return kChineseSimplified;
  return kEnglish;
}

std::string Localization::SystemLanguage() {
  // POSIX precedence: LC_ALL over LC_MESSAGES over LANG; the first one set decides, so
  // LC_ALL=C means English whatever LANG says.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string v = Env(var);
    if (!v.empty()) return Normalize(v);
  }
  return kEnglish;
}

void Localization::SetLanguage(std::string_view language) {
  std::string next = Normalize(language);
  // Compares normalized names, so switching from "zh" to "zh_CN" refreshes nothing.
  if (next == language_) return;
  language_ = next;
  RefreshAll();
}

const Localization::Table& Localization::TableFor(const std::string& language) {
  auto it = tables_.find(language);
  if (it != tables_.end()) return it->second;
  // The entry is created before loading, so a table that fails to load stays cached as empty; it
  // is not read again, and the warning below appears once per language.
  Table& table = tables_[language];
  LoadJsonResource("Localization/" + language, [&](const Json& j, LoadContext& ctx) {
    if (!j.is_object()) {
      ctx.Error("a phrase table is an object of phrase names to texts, got " + json::TypeName(j));
      return;
    }
    for (auto m = j.begin(); m != j.end(); ++m) {
      ctx.Push(m.key());
      // An entry that is not a string is reported and left out, while the rest of the table still
      // loads.
      if (m->is_string()) table[m.key()] = m->get<std::string>();
      else ctx.Error("a phrase's text is a string, got " + json::TypeName(*m));
      ctx.Pop();
    }
  });
  // An emptied (or unreadable) table leaves every phrase to English: say so once.
  if (table.empty() && language != kEnglish)
    Debug::LogWarning("[Localization] the phrase table Localization/" + language +
                      " is empty or missing: its phrases fall back to English");
  return table;
}

// Returns a pointer into the cached table, or null when neither the current language nor English
// has the phrase. Tokens in the text are still unexpanded.
const std::string* Localization::Find(std::string_view phrase) {
  std::string key(phrase);
  const Table& current = TableFor(language_);
  if (auto it = current.find(key); it != current.end()) return &it->second;
  if (language_ != kEnglish) {
    const Table& en = TableFor(kEnglish);
    if (auto it = en.find(key); it != en.end()) return &it->second;
  }
  return nullptr;
}

bool Localization::HasPhrase(std::string_view phrase) { return Find(phrase) != nullptr; }

std::string Localization::GetRawText(std::string_view phrase) {
  const std::string* text = Find(phrase);
  return text ? *text : std::string();
}

// A missing phrase shows its own name on screen, so the gap is visible. The warning is keyed by
// language and phrase, so each pair is logged once.
std::string Localization::GetTranslation(std::string_view phrase) {
  if (phrase.empty()) return {};
  if (const std::string* text = Find(phrase)) return Expand(*text);
  std::string key = language_ + "/" + std::string(phrase);
  if (!reportedMissing_[key]) {
    reportedMissing_[key] = true;
    std::string searched = language_ == kEnglish ? language_ : language_ + " or " + kEnglish;
    Debug::LogWarning("[Localization] no phrase '" + std::string(phrase) + "' in " + searched);
  }
  return std::string(phrase);
}

// A token with no value set expands to nothing. Inserted values are not scanned again, so a value
// that itself contains {[x]} appears as written.
std::string Localization::Expand(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  Scan(
      text, [&](std::string_view lit) { out.append(lit); },
      [&](std::string_view name) {
        if (auto it = tokens_.find(std::string(name)); it != tokens_.end()) out += it->second;
      });
  return out;
}

// Names come in order of first appearance, without duplicates.
std::vector<std::string> Localization::TokensIn(std::string_view text) {
  std::vector<std::string> names;
  Scan(
      text, [](std::string_view) {},
      [&](std::string_view name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
      });
  return names;
}

void Localization::SetToken(std::string_view name, std::string value) {
  if (name.empty()) {
    Debug::LogWarning("[Localization] a token needs a name");
    return;
  }
  std::string key(name);
  auto it = tokens_.find(key);
  // Setting the same value again costs no refresh, so callers may set a token every frame. A first
  // value counts as a change even when it is empty.
  if (it != tokens_.end() && it->second == value) return;
  tokens_[key] = std::move(value);
  // Loops over a copy, so a Refresh that registers or unregisters a text cannot invalidate the
  // iteration.
  std::vector<Handle<LocalizedText>> texts = texts_;
  for (auto& h : texts)
    if (LocalizedText* t = h.get(); t && t->UsesToken(key)) t->Refresh();
}

std::string Localization::GetToken(std::string_view name) const {
  auto it = tokens_.find(std::string(name));
  return it == tokens_.end() ? std::string() : it->second;
}

bool Localization::HasToken(std::string_view name) const { return tokens_.count(std::string(name)) > 0; }

// Drops handles of destroyed texts on the way, which keeps the list from growing, and ignores a
// text that is already listed.
void Localization::Register(LocalizedText* text) {
  std::erase_if(texts_, [](const Handle<LocalizedText>& h) { return !h; });
  if (std::find(texts_.begin(), texts_.end(), text) == texts_.end()) texts_.emplace_back(text);
}

void Localization::Unregister(LocalizedText* text) {
  std::erase_if(texts_, [text](const Handle<LocalizedText>& h) { return !h || h.get() == text; });
}

void Localization::RefreshAll() {
  std::vector<Handle<LocalizedText>> texts = texts_;
  for (auto& h : texts)
    if (LocalizedText* t = h.get()) t->Refresh();
}

}  // namespace pel
