// The real-name form the game draws itself (a browser's way in), through the frame loop: taps on
// its fields and button through the event system, the keys as the player's typing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComplianceTest.h"
#include "engine/core/Input.h"
#include "engine/ui/Text.h"
#include "kits/compliance/RealNameForm.h"

namespace pel::test {
namespace {

class RealNameFormTest : public ComplianceTest {
 protected:
  struct Call {
    std::string token;
    kits::BirthDate birth;
    bool english;
  };
  kits::RealNameForm* OpenForm(bool accept = true, std::string refusal = "", bool english = false) {
    Boot();
    kits::RealNameForm* form = kits::RealNameForm::Open(
        "t-1",
        [this, accept, refusal](const std::string& token, const kits::BirthDate& birth, bool inEnglish,
                                std::string& why) {
          calls.push_back({token, birth, inEnglish});
          if (!accept) why = refusal;
          return accept;
        },
        english);
    Frames(2);
    return form;
  }
  void Type(const std::string& field, const std::string& text) {
    Press("RealNameForm/Card/" + field);
    Input::TypeText(text);
    Frames(1);
  }
  std::string Shown(const std::string& path) {
    GameObject* o = rt().FindByPath("RealNameForm/Card/" + path);
    const Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "(no label at " + path + ")";
  }
  std::vector<Call> calls;
};

TEST_F(RealNameFormTest, WhatThePlayerTypesIsCheckedVerifiedAndTheCardThenCloses) {
  kits::RealNameForm* form = OpenForm();
  Handle<kits::RealNameForm> held = form;
  Type("Name", "张三丰");
  Input::KeyDown("backspace");  // a whole character goes, not a byte of it
  Frames(1);
  EXPECT_EQ(form->name(), "张三");
  // Only digits and the check character go into the number, at most 18 of them.
  Type("IdNumber", std::string("1101-0519ab9003071239") + "99");
  EXPECT_EQ(form->idNumber(), kAdultId);
  EXPECT_EQ(form->name(), "张三") << "the keys go to the field last tapped";
  Press("RealNameForm/Card/Submit");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].token, "t-1");
  EXPECT_EQ(calls[0].birth.year, 1990);
  EXPECT_EQ(calls[0].birth.month, 3);
  EXPECT_EQ(calls[0].birth.day, 7);
  EXPECT_TRUE(form->verified());
  EXPECT_EQ(form->note(), "实名认证成功，请返回游戏。");
  Frames(100);  // 1.5 s, and the card has closed
  EXPECT_FALSE(held) << "the card is gone";
  EXPECT_EQ(rt().FindByPath("RealNameForm"), nullptr);
}

TEST_F(RealNameFormTest, AFormThatCannotBeAcceptedSaysWhyAndStaysOpen) {
  struct Case {
    const char* name;
    const char* number;
    bool kitAccepts;
    const char* note;
  };
  const Case cases[] = {
      {"", kAdultId, true, "请填写真实姓名"},
      {"张三", "110105199003071238", true, "身份证号码无效，请检查后重新填写"},  // wrong check character
      {"张三", "11010519900307123", true, "身份证号码无效，请检查后重新填写"},   // 17 characters
      {"张三", kAdultId, false, "此认证链接已失效，请回到游戏重新打开"},
  };
  for (const Case& c : cases) {
    Restart();
    calls.clear();
    kits::RealNameForm* form = OpenForm(c.kitAccepts, "此认证链接已失效，请回到游戏重新打开");
    if (*c.name) Type("Name", c.name);
    Type("IdNumber", c.number);
    Press("RealNameForm/Card/Submit");
    EXPECT_EQ(form->note(), c.note) << c.name << " " << c.number;
    EXPECT_FALSE(form->verified());
    EXPECT_EQ(calls.size(), c.kitAccepts ? 0u : 1u) << "the kit is asked only about a well-formed form";
    Frames(120);
    EXPECT_NE(rt().FindByPath("RealNameForm"), nullptr) << "the card stays until it is accepted";
  }
}

// The card speaks the game's language: its labels, its own refusals and its success, and the kit is
// asked for its reasons in that language too.
TEST_F(RealNameFormTest, TheCardSpeaksTheGamesLanguage) {
  struct Case {
    bool english;
    const char* title;
    const char* nameLabel;
    const char* numberLabel;
    const char* submit;
    const char* badName;
    const char* badNumber;
    const char* notSaved;
    const char* done;
  };
  const Case cases[] = {
      {false, "实名认证", "姓名", "身份证号", "提交", "请填写真实姓名", "身份证号码无效，请检查后重新填写",
       "认证信息未能保存，请稍后再试", "实名认证成功，请返回游戏。"},
      {true, "Real-name registration", "Full name", "Resident ID number", "Submit", "Please enter your real name.",
       "This resident ID number is not valid. Please check it and try again.",
       "The verification could not be saved. Please try again later.",
       "Registration complete. Please go back to the game."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english ? "English" : "Chinese");
    for (bool accept : {false, true}) {
      Restart();
      calls.clear();
      kits::RealNameForm* form = OpenForm(accept, "", c.english);  // a refusal without a reason of its own
      EXPECT_EQ(Shown("Title"), c.title);
      EXPECT_EQ(Shown("NameLabel"), c.nameLabel);
      EXPECT_EQ(Shown("IdNumberLabel"), c.numberLabel);
      EXPECT_EQ(Shown("Submit/Label"), c.submit);
      Type("IdNumber", kAdultId);
      Press("RealNameForm/Card/Submit");
      EXPECT_EQ(form->note(), c.badName);
      Type("Name", "Zhang San");
      Press("RealNameForm/Card/IdNumber");
      Input::KeyDown("backspace");  // 17 characters
      Frames(1);
      Press("RealNameForm/Card/Submit");
      EXPECT_EQ(form->note(), c.badNumber);
      EXPECT_EQ(form->idNumber(), "11010519900307123");
      Type("IdNumber", "9");
      EXPECT_EQ(form->idNumber(), kAdultId);
      Press("RealNameForm/Card/Submit");
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].english, c.english);
      EXPECT_EQ(form->note(), accept ? c.done : c.notSaved);
      EXPECT_EQ(form->verified(), accept);
    }
  }
}

}  // namespace
}  // namespace pel::test
