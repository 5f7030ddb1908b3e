#pragma once
// A phrase name held by a component field (written in files as the name: "CantCollide").
#include <string>

#include "engine/core/Fields.h"

namespace pel {

struct LocalizationPhrase {
  std::string name;

  bool empty() const { return name.empty(); }
  // The phrase in the current language, tokens replaced.
  std::string Translation() const;
  bool operator==(const LocalizationPhrase&) const = default;
};

template <>
struct FieldCodec<LocalizationPhrase> {
  static constexpr bool kHasRefs = false;
  static void Load(LocalizationPhrase& v, const Json& j, LoadContext& ctx) { json::Read(j, v.name, ctx); }
  static void Remap(LocalizationPhrase&, const RemapTable&) {}
};

}  // namespace pel
