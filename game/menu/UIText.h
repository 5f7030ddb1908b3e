#pragma once
// A text label that opens its link in the system browser when tapped (a press and a release
// on the label). Needs the label's raycast target on.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace Pelmora {

class UIText : public pel::Component {
 public:
  std::string _url;  // authored

  static void Reflect(pel::Fields<UIText>& f);
  void OnUIPointerUp(const pel::PointerEventData& data) override;
};

}  // namespace Pelmora
