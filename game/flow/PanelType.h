#pragma once
// Kinds of panel opening effect that GameEntry::PanelEffect is asked for.
#include <cstdint>

namespace Pelmora {

enum class PanelType : std::int32_t {
  PopUp_Type = 0,
};

}  // namespace Pelmora
