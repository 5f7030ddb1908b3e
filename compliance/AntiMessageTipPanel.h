#pragma once
// A tip with a title and a message given at run time (the service's kick-off message, the
// network warning), closed only by its accept button.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"

class AntiMessageTipPanel : public pel::Component {
 public:
  pel::Handle<pel::Text> titleTxt;      // authored
  pel::Handle<pel::Text> messageTxt;    // authored
  pel::Handle<pel::GameObject> maskBg;  // authored: dimming background
  std::function<void()> acceptAction;

  static void Reflect(pel::Fields<AntiMessageTipPanel>& f);

  void OpenPanel(const std::string& title, const std::string& msg, std::function<void()> closeAction);
  void OnBtnAccept();
  bool isOpen() const;

  void Awake() override;
};
