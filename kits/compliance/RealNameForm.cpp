#include "kits/compliance/RealNameForm.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/WebKeyboard.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuilder.h"
#include "kits/compliance/RealNamePage.h"

namespace kits {
namespace {

constexpr double kCloseAfterSeconds = 1.5;
const pel::Color kInk(0.20f, 0.16f, 0.33f, 1), kSoft(0.45f, 0.42f, 0.55f, 1), kWarn(0.69f, 0.19f, 0.23f, 1);

// Number of UTF-8 characters in s.
std::size_t Characters(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void EraseLastCharacter(std::string& s) {
  while (!s.empty()) {
    const unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace

RealNameForm* RealNameForm::Open(const std::string& token, Verify verify, bool english) {
  pel::GameObject* root = pel::GameObject::Create("RealNameForm");
  pel::DontDestroyOnLoad(root);
  auto* form = root->AddComponent<RealNameForm>();
  form->token_ = token;
  form->verify_ = std::move(verify);
  form->english_ = english;
  form->Build();
  pel::Debug::Log("[ComplianceKit] the real-name form is open in the game");
  return form;
}

void RealNameForm::Build() {
  using pel::ui::Element;
  using pel::ui::Fill;
  using pel::ui::Label;
  const RealNamePage::Texts& words = RealNamePage::TextsIn(english_);
  pel::GameObject* root = gameObject();
  auto* canvas = root->AddComponent<pel::Canvas>();
  canvas->sortingOrder = 950;  // over the game's panels, under nothing but a full-screen ad
  Fill(Element(root, "Backdrop", {0, 0}, {1, 1}), pel::Color(0.06f, 0.05f, 0.12f, 0.72f), 0, true);
  pel::GameObject* card = Element(root, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {620, 860});
  Fill(card, pel::Color(1.0f, 0.99f, 0.96f, 1), 32, true);
  // The English words are longer: they shrink to their boxes where they must.
  Label(Element(card, "Title", {0, 1}, {1, 1}, {-60, 70}, {0, -70}), words.title, 44, kInk, true)->bestFit = true;
  Label(Element(card, "About", {0, 1}, {1, 1}, {-80, 90}, {0, -160}), words.intro, 26, kSoft)->bestFit = true;
  pel::Handle<RealNameForm> self = this;
  auto field = [&](const char* name, const char* label, float y, int index) {
    Label(Element(card, (std::string(name) + "Label").c_str(), {0, 1}, {1, 1}, {-80, 40}, {0, y}), label, 26, kInk,
          true, pel::TextAlignment::MiddleLeft);
    pel::GameObject* box = Element(card, name, {0, 1}, {1, 1}, {-80, 80}, {0, y - 70});
    Fill(box, pel::Color(0.93f, 0.92f, 0.98f, 1), 16, true);
    box->AddComponent<pel::Button>()->onClick.AddListener([self, index] {
      if (RealNameForm* f = self.get()) f->Focus(index);
    });
    return Label(Element(box, "Value", {0, 0}, {1, 1}, {-40, -16}), "", 30, kInk, false,
                 pel::TextAlignment::MiddleLeft);
  };
  nameText_ = field("Name", words.name, -270, 0);
  idText_ = field("IdNumber", words.number, -450, 1);
  pel::Text* note = Label(Element(card, "Note", {0, 0}, {1, 0}, {-80, 70}, {0, 230}), "", 24, kWarn);
  note->bestFit = true;
  noteText_ = note;
  pel::GameObject* submit = Element(card, "Submit", {0.5f, 0}, {0.5f, 0}, {360, 100}, {0, 110});
  Fill(submit, pel::Color(0.30f, 0.75f, 0.42f, 1), 28, true);
  Label(Element(submit, "Label", {0, 0}, {1, 1}), words.submit, 36, pel::Color(1, 1, 1, 1), true);
  submit->AddComponent<pel::Button>()->onClick.AddListener([self] {
    if (RealNameForm* f = self.get()) f->Submit();
  });
  Refresh();
}

void RealNameForm::Focus(int field) {
  focused_ = field;
  pel::WebKeyboard::Show();
  Refresh();
}

void RealNameForm::Update() {
  if (closeAt_ >= 0 && pel::Time::timeAsDouble() >= closeAt_) {
    pel::WebKeyboard::Hide();
    pel::Destroy(gameObject());
    return;
  }
  if (focused_ < 0 || verified_) return;
  std::string& value = focused_ == 0 ? name_ : id_;
  bool changed = false;
  if (pel::Input::GetKeyDown("backspace") && !value.empty()) {
    EraseLastCharacter(value);
    changed = true;
  }
  for (std::size_t i = 0; i < pel::Input::typedText().size();) {
    // One UTF-8 character at a time; control characters are not text.
    const unsigned char lead = static_cast<unsigned char>(pel::Input::typedText()[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string c = pel::Input::typedText().substr(i, len);
    i += len;
    if (lead < 0x20 || lead == 0x7F) continue;
    if (focused_ == 1) {
      // The number: 17 digits and a check character, a digit or X.
      const char d = c.size() == 1 ? c[0] : 0;
      if (id_.size() >= 18 || !((d >= '0' && d <= '9') || d == 'x' || d == 'X')) continue;
      id_ += d == 'x' ? 'X' : d;
    } else {
      if (Characters(name_) >= kMaxNameCharacters) continue;
      name_ += c;
    }
    changed = true;
  }
  if (pel::Input::GetKeyDown("return")) Submit();
  if (changed) Refresh();
}

void RealNameForm::Submit() {
  if (verified_) return;
  BirthDate birth;
  const RealNamePage::Texts& words = RealNamePage::TextsIn(english_);
  std::string why = RealNamePage::CheckForm(name_, id_, english_, birth);
  if (why.empty() && verify_ && verify_(token_, birth, english_, why)) {
    verified_ = true;
    focused_ = -1;
    closeAt_ = pel::Time::timeAsDouble() + kCloseAfterSeconds;
    pel::Debug::Log("[ComplianceKit] the real-name form was verified");
    if (pel::Text* t = noteText_.get()) {
      t->text = words.doneLine;
      t->color = pel::Color(0.18f, 0.55f, 0.30f, 1);
    }
    pel::WebKeyboard::Hide();
    Refresh();
    return;
  }
  if (why.empty()) why = words.notSaved;
  pel::Debug::Log("[ComplianceKit] the real-name form was refused: " + why);
  if (pel::Text* t = noteText_.get()) t->text = why;
}

void RealNameForm::Refresh() {
  const bool blink = focused_ >= 0 && !verified_;
  if (pel::Text* t = nameText_.get()) t->text = name_ + (blink && focused_ == 0 ? "|" : "");
  if (pel::Text* t = idText_.get()) t->text = id_ + (blink && focused_ == 1 ? "|" : "");
}

std::string RealNameForm::note() const {
  const pel::Text* t = noteText_.get();
  return t ? t->text : std::string();
}

}  // namespace kits
