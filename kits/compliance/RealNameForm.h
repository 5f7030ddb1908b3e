#pragma once
// The real-name registration drawn by the game itself, for a browser page, which cannot serve
// the kit's loopback page: a card over everything with the same two fields (name, 18-character
// resident ID number), checked by the same rules (RealNamePage::CheckForm) and handed to the
// same verification. A tap on a field gives it the keys (Input::typedText, Backspace; in a
// browser the page's keyboard field, so a phone shows its keyboard); Submit checks. On success
// the card says so and closes itself after a moment, and the player goes on as from the page.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "kits/compliance/ResidentId.h"

namespace pel {
class Text;
}

namespace kits {

class RealNameForm : public pel::Component {
 public:
  // As the page's (RealNamePage::Verify); english is the card's language.
  using Verify = std::function<bool(const std::string& token, const BirthDate& birth, bool english, std::string& why)>;

  // Opens the card for token on an object of its own (kept across scene loads), in English or
  // Chinese, as the game speaks. Main thread.
  static RealNameForm* Open(const std::string& token, Verify verify, bool english);

  void Update() override;
  // What the fields hold and what the card says (for tests).
  const std::string& name() const { return name_; }
  const std::string& idNumber() const { return id_; }
  std::string note() const;
  bool verified() const { return verified_; }

  static constexpr std::size_t kMaxNameCharacters = 32;

 private:
  void Build();
  void Focus(int field);
  void Submit();
  void Refresh();

  std::string token_;
  Verify verify_;
  std::string name_, id_;
  int focused_ = -1;  // 0 the name, 1 the number
  bool english_ = false;
  bool verified_ = false;
  double closeAt_ = -1;
  pel::Handle<pel::Text> nameText_, idText_, noteText_;
};

}  // namespace kits
