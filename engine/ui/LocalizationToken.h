#pragma once
// A token name held by a component field (written in files as the name: "LEVEL"); its value
// appears wherever a phrase writes {[LEVEL]}.
#include <string>

#include "engine/core/Fields.h"

namespace pel {

struct LocalizationToken {
  std::string name;

  // Sets the value and refreshes the localized texts that use the token.
  void SetValue(std::string value) const;
  std::string value() const;
  bool operator==(const LocalizationToken&) const = default;
};

template <>
struct FieldCodec<LocalizationToken> {
  static constexpr bool kHasRefs = false;
  static void Load(LocalizationToken& v, const Json& j, LoadContext& ctx) { json::Read(j, v.name, ctx); }
  static void Remap(LocalizationToken&, const RemapTable&) {}
};

}  // namespace pel
