#pragma once
// The compliance kit's information pop-up: a card over everything, made once per run from the
// template "Kits/ComplianceInfo" and kept across scene loads, that shows one text for a few
// seconds (unscaled time) or until it is tapped. Main thread only.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"

namespace kits {

class ComplianceInfo : public pel::Component {
 public:
  pel::Handle<pel::GameObject> panel;  // authored
  pel::Handle<pel::GameObject> label;  // authored: a Text
  float showSeconds = 4;               // authored

  static void Reflect(pel::Fields<ComplianceInfo>& f);
  // Shows text on the run's pop-up, making it first when there is none; false without the template.
  static bool Show(const std::string& text);
  void Hide();
  bool shown() const;
  std::string text() const;

  void Awake() override;
  void Update() override;

 private:
  float hideAt_ = -1;
};

}  // namespace kits
