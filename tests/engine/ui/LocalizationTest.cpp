/*
 * Checks how phrases become shown text: the language picks the phrase, tokens such as LEVEL are
 * filled in, and LocalizedText puts the result into the Text on its object. Localization is shared
 * state reached through Get(), so the tests change the language or a token there and then read the
 * texts, often without a frame between. The starting language comes from an environment setting or
 * else from the system locale, so variables are changed through a guard that restores them.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <map>
#include <optional>

#include "UiTest.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Localization.h"
#include "engine/ui/LocalizationToken.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"

namespace pel::test {
namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  void Set(const char* name, const char* value) {
    // Keep only the value from before the first Set. Otherwise a second Set of the same name would
    // save the test's own value, and the destructor would put that back.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // An empty optional stands for a variable that was not set, which differs from one set to an
      // empty string; the destructor unsets the first and rewrites the second.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class Localized : public UiTest {
 protected:
  void SetUp() override {
    // Every case picks its language; none depends on the machine's locale.
    env_.Set("PELMORA_LANGUAGE", "en");
    // The environment has to be ready before this call, because the language is chosen while the
    // runtime is built.
    UiTest::SetUp();
    GameObject* canvas = rt().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas_ = canvas;
  }
  // A text on the canvas showing a phrase.
  LocalizedText* MakeText(const char* name, const char* phrase) {
    GameObject* o = rt().CreateObject(name, &canvas_->transform());
    // Text goes on first, since LocalizedText shows its phrase through the Text on the same
    // object.
    o->AddComponent<Text>();
    auto* lt = o->AddComponent<LocalizedText>();
    lt->SetPhrase(phrase);
    return lt;
  }
  static std::string Shown(LocalizedText* t) { return t->GetComponent<Text>()->text; }

  EnvGuard env_;
  GameObject* canvas_ = nullptr;
};

struct TokenCase {
  const char* language;
  const char* firstLevel;
  const char* secondLevel;
  const char* ink;
  friend void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.language; }
};

class TokensInBothLanguages : public Localized, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokensInBothLanguages, ATokenSetFromCodeAppearsInItsLocalizedText) {
  Localization::Get().SetLanguage(GetParam().language);
  LocalizedText* title = MakeText("Title", "LevelTitle");
  LocalizedText* ink = MakeText("Ink", "InkLeft");
  Frames(1);
  // LEVEL goes through a LocalizationToken object and the other two straight through SetToken;
  // both ways must reach the texts.
  LocalizationToken level{"LEVEL"};
  level.SetValue("7");
  Localization::Get().SetToken("INK", "40");
  Localization::Get().SetToken("MAX", "100");
  Frames(1);
  EXPECT_EQ(Shown(title), GetParam().firstLevel);
  EXPECT_EQ(Shown(ink), GetParam().ink);
  // A new value reaches the text at once, without the code touching the text.
  level.SetValue("8");
  EXPECT_EQ(Shown(title), GetParam().secondLevel);
  Frames(1);
  EXPECT_EQ(Shown(title), GetParam().secondLevel);
}

// gtest allows only letters, digits and underscores in case names, so zh-Hans, with its hyphen, is
// named Chinese.
INSTANTIATE_TEST_SUITE_P(Localization, TokensInBothLanguages,
                         ::testing::Values(TokenCase{"en", "Level 7", "Level 8", "40 ink left of 100"},
                                           TokenCase{"zh-Hans", "第7关", "第8关", "剩余墨水40/100"}),
                         [](const auto& p) { return std::string(p.param.language) == "en" ? "English" : "Chinese"; });

TEST_F(Localized, SwitchingTheLanguageRewritesEveryShownText) {
  LocalizedText* hello = MakeText("Hello", "Hello");
  LocalizedText* title = MakeText("Title", "LevelTitle");
  Localization::Get().SetToken("LEVEL", "3");
  EXPECT_EQ(Shown(hello), "Hello");
  // A POSIX locale name is accepted too and ends up as zh-Hans. The texts are read with no frame
  // in between, so they must be rewritten within SetLanguage.
  Localization::Get().SetLanguage("zh_CN.UTF-8");
  EXPECT_EQ(Localization::Get().language(), "zh-Hans");
  EXPECT_EQ(Shown(hello), "你好");
  EXPECT_EQ(Shown(title), "第3关");
  // A disabled text catches up when it is enabled again.
  rt().SetEnabled(hello, false);
  Localization::Get().SetLanguage("en");
  // While disabled it keeps the Chinese text, though the language is already English.
  EXPECT_EQ(Shown(hello), "你好");
  rt().SetEnabled(hello, true);
  EXPECT_EQ(Shown(hello), "Hello");
}

TEST_F(Localized, APhraseMissingInChineseFallsBackToEnglishAndAnUnknownOneShowsItsName) {
  Localization::Get().SetLanguage("zh-Hans");
  EXPECT_EQ(Shown(MakeText("A", "OnlyEnglish")), "Only in English");
  EXPECT_EQ(Shown(MakeText("B", "NoSuchPhrase")), "NoSuchPhrase");
  MakeText("C", "NoSuchPhrase");
  // Two texts ask for the unknown phrase, but one message is logged. In English there is no
  // separate fallback to name, so the message after the switch lists en alone.
  EXPECT_EQ(log_->Count("[Localization] no phrase 'NoSuchPhrase' in zh-Hans or en"), 1) << "reported once";
  Localization::Get().SetLanguage("en");
  EXPECT_EQ(log_->Count("[Localization] no phrase 'NoSuchPhrase' in en"), 1) << "English is searched once";
}

TEST_F(Localized, ATokenWithoutAValueShowsNothingAndOtherTextsAreLeftAlone) {
  LocalizedText* ink = MakeText("Ink", "InkLeft");
  LocalizedText* hello = MakeText("Hello", "Hello");
  EXPECT_EQ(Shown(ink), " ink left of ");
  // Change the text without telling its LocalizedText: if SetToken refreshed all texts, this one
  // would turn back into Hello.
  hello->GetComponent<Text>()->text = "changed by code";
  Localization::Get().SetToken("INK", "5");
  EXPECT_EQ(Shown(ink), "5 ink left of ");
  EXPECT_EQ(Shown(hello), "changed by code") << "a token refreshes only the texts that use it";
}

TEST_F(Localized, TokenMarksThatAreNotTokensStayAsWritten) {
  Localization::Get().SetToken("A", "x");
  // Only the first mark is a token. The others have a hyphen in the name, lack the closing brace,
  // have an empty name or stop after the opening, and are copied unchanged.
  EXPECT_EQ(Localization::Get().Expand("{[A]} {[A-B]} {[A] {[]} {["), "x {[A-B]} {[A] {[]} {[");
  // Names come in order of first use, and the second B is dropped.
  EXPECT_EQ(Localization::TokensIn("{[B]}{[A]}{[B]}"), (std::vector<std::string>{"B", "A"}));
}

// In the three variables null means unset and an empty string means set but empty; both occur
// among the cases.
struct LocaleCase {
  const char* name;
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* expected;
  friend void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }
};

class SystemLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(SystemLocale, PicksTheLanguageByPosixPrecedence) {
  EnvGuard env;
  env.Set("LC_ALL", GetParam().lcAll);
  env.Set("LC_MESSAGES", GetParam().lcMessages);
  env.Set("LANG", GetParam().lang);
  EXPECT_EQ(Localization::SystemLanguage(), GetParam().expected);
}

// LC_ALL beats LC_MESSAGES, which beats LANG. In MessagesOverLang zh_TW wins over en_US and also
// maps to zh-Hans; with empty or unset variables the answer is en.
INSTANTIATE_TEST_SUITE_P(Localization, SystemLocale,
                         ::testing::Values(LocaleCase{"ChineseLang", nullptr, nullptr, "zh_CN.UTF-8", "zh-Hans"},
                                           LocaleCase{"EnglishLang", nullptr, nullptr, "en_GB.UTF-8", "en"},
                                           LocaleCase{"MessagesOverLang", nullptr, "zh_TW", "en_US.UTF-8", "zh-Hans"},
                                           LocaleCase{"AllOverEverything", "en_US.UTF-8", "zh_CN", "zh_CN", "en"},
                                           LocaleCase{"EmptyValues", "", "", "", "en"},
                                           LocaleCase{"Unset", nullptr, nullptr, nullptr, "en"}),
                         [](const auto& p) { return std::string(p.param.name); });

class LanguageSetting : public Localized {};

TEST_F(LanguageSetting, TheSettingOverridesTheSystemLocale) {
  // Destroy the old runtime first: assigning straight away would build the new one while the old
  // still exists. canvas_ was made by the first runtime, so the rest of the test leaves it alone.
  runtime_.reset();
  env_.Set("LANG", "en_US.UTF-8");
  env_.Set("LC_ALL", nullptr);
  env_.Set("LC_MESSAGES", nullptr);
  env_.Set("PELMORA_LANGUAGE", "zh-Hans");
  runtime_ = std::make_unique<Runtime>(Options());
  EXPECT_EQ(Localization::Get().language(), "zh-Hans");
  runtime_.reset();
  env_.Set("PELMORA_LANGUAGE", nullptr);
  runtime_ = std::make_unique<Runtime>(Options());
  EXPECT_EQ(Localization::Get().language(), "en") << "without the setting the locale decides";
}

}  // namespace
}  // namespace pel::test
