#pragma once
// What the game's on-screen notices share: an overlay made once per run from its template and
// kept across scene loads, whose panel shows one localized line for a while and then goes.
// PageNotice and StoreNotice decide what is said and when. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

class ScreenNotice : public pel::Component {
 public:
  pel::Handle<pel::GameObject> panel;  // authored: shown while a notice is up
  pel::Handle<pel::GameObject> label;  // authored: the text (a LocalizedText)
  float showSeconds = 6;               // authored

  void Awake() override;
  // While it shows, the panel keeps clear of every button of the screens beneath (the play
  // scene's, a panel's), moving down from its authored place to the first free one.
  void LateUpdate() override;
  // Puts the notice away now.
  void Hide();

 protected:
  template <class T>
  static void ReflectNotice(pel::Fields<T>& f) {
    f.Add("panel", &ScreenNotice::panel)
        .Add("label", &ScreenNotice::label)
        .Add("showSeconds", &ScreenNotice::showSeconds);
  }
  // Makes the overlay from its template unless one of this kind is there; `withoutIt` ends the
  // error logged when the template is missing.
  template <class T>
  static void CreateOnce(const char* templatePath, const char* withoutIt) {
    if (!pel::Runtime::Current().FindObjectOfType<T>()) Instantiate(templatePath, withoutIt);
  }
  // Shows the phrase for showSeconds (unscaled time: a notice also goes while an ad holds the
  // game still).
  void Show(const char* phrase);
  // Hides the notice once its time is up; the kinds call it first in their Update.
  void HideWhenDue();

 private:
  static void Instantiate(const char* templatePath, const char* withoutIt);
  void KeepClearOfButtons();
  float hideAt_ = -1;
  float authoredY_ = 0;
  bool tookAuthoredY_ = false;
};
