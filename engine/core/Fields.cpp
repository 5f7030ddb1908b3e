/*
 * Moves JSON values into C++ members through field lists. LoadFields finds the field for each key
 * and calls its loader, which runs the codec for the member's type; a nested record's codec comes
 * back into LoadFields. References are only queued during loading, through DeferHandle.
 * RemapFields walks the same lists after a copy, to point references at the copied objects.
 */
#include "engine/core/Fields.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace pel {

// owner must be the type the list was built for, because the loaders cast the void pointer back
// unchecked. Keys in ignored are skipped without a report.
void LoadFields(void* owner, const std::vector<FieldInfo>& fields, const Json& j, LoadContext& ctx,
                std::string_view typeName, const std::vector<std::string>& ignored) {
  if (!j.is_object()) {
    ctx.Error("expected an object, got " + json::TypeName(j));
    return;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (std::find(ignored.begin(), ignored.end(), key) != ignored.end()) continue;
    // Methods share the list but have an empty load, and calling that would throw. A key naming a
    // method is therefore reported as unknown.
    auto f = std::find_if(fields.begin(), fields.end(),
                          [&](const FieldInfo& fi) { return fi.name == key && !fi.invoke; });
    // Pushed before either branch so that the unknown-field error is also reported inside the key;
    // each Push needs its Pop.
    ctx.Push(key);
    if (f == fields.end()) ctx.Error("unknown field '" + key + "' of " + std::string(typeName));
    else f->load(owner, it.value(), ctx);
    ctx.Pop();
  }
}

void RemapFields(void* owner, const std::vector<FieldInfo>& fields, const RemapTable& table) {
  // remap is empty for fields that hold no references.
  for (auto& f : fields)
    if (f.remap) f.remap(owner, table);
}

namespace {
// maxCount may be at most 4, the size of the local buffer, and out needs room for maxCount floats.
// A shorter array leaves the rest of out alone, so callers put their defaults there first.
bool ReadFloats(const Json& j, float* out, std::size_t minCount, std::size_t maxCount, LoadContext& ctx) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount ||
      !std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); })) {
    ctx.Error("expected an array of " + std::to_string(minCount) +
              (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers, got " + json::TypeName(j));
    return false;
  }
  // Read into a buffer first, so a failure at a later element leaves out untouched.
  float read[4] = {};
  for (std::size_t i = 0; i < j.size(); ++i) {
    ctx.Push(i);
    const bool ok = json::Read(j[i], read[i], ctx);
    ctx.Pop();
    if (!ok) return false;
  }
  std::copy(read, read + j.size(), out);
  return true;
}
}  // namespace

bool ReadNamedEnum(int& value, std::span<const char* const> names, const char* what, const char* choices, const Json& j,
                   LoadContext& ctx) {
  const int count = static_cast<int>(names.size());
  if (j.is_string()) {
    // Names must match exactly, including case; the position found becomes the value.
    const auto s = j.get<std::string>();
    for (int i = 0; i < count; ++i)
      if (s == names[static_cast<std::size_t>(i)]) {
        value = i;
        return true;
      }
    ctx.Error(std::string("unknown ") + what + " \"" + s + "\" (" + choices + ")");
    return false;
  }
  // Works on a copy, so value changes only after the range check: with three names, 2 is stored
  // and 3 is refused.
  int n = value;
  if (!json::Read(j, n, ctx)) return false;
  if (n < 0 || n >= count) {
    ctx.Error(std::string(what) + " " + std::to_string(n) + " out of range 0.." + std::to_string(count - 1));
    return false;
  }
  value = n;
  return true;
}

void FieldCodec<bool>::Load(bool& v, const Json& j, LoadContext& ctx) { json::Read(j, v, ctx); }
void FieldCodec<int>::Load(int& v, const Json& j, LoadContext& ctx) { json::Read(j, v, ctx); }
void FieldCodec<long long>::Load(long long& v, const Json& j, LoadContext& ctx) { json::Read(j, v, ctx); }
void FieldCodec<float>::Load(float& v, const Json& j, LoadContext& ctx) { json::Read(j, v, ctx); }
void FieldCodec<double>::Load(double& v, const Json& j, LoadContext& ctx) { json::Read(j, v, ctx); }
void FieldCodec<std::string>::Load(std::string& v, const Json& j, LoadContext& ctx) { json::Read(j, v, ctx); }

void FieldCodec<Vec2>::Load(Vec2& v, const Json& j, LoadContext& ctx) {
  float f[2] = {v.x, v.y};
  if (ReadFloats(j, f, 2, 2, ctx)) v = {f[0], f[1]};
}

void FieldCodec<Vec3>::Load(Vec3& v, const Json& j, LoadContext& ctx) {
  // z starts at 0, not at its current value: [1, 2] loaded over (5, 5, 5) gives (1, 2, 0).
  float f[3] = {v.x, v.y, 0};
  if (ReadFloats(j, f, 2, 3, ctx)) v = {f[0], f[1], f[2]};
}

// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
void FieldCodec<Color>::Load(Color& v, const Json& j, LoadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    // The size test comes first so that s[0] is not read from an empty string. Checking every
    // digit here keeps stoul from throwing or stopping early, and eight digits at most fit 32
    // bits.
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
              std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!ok) {
      ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
      return;
    }
    auto hex = static_cast<std::uint32_t>(std::stoul(s.substr(1), nullptr, 16));
    // Six digits get an opaque alpha: "#FF8000" becomes 0xFF8000FF.
    v = Color::FromHex(s.size() == 7 ? (hex << 8) | 0xffu : hex);
    return;
  }
  // Alpha defaults to 1 rather than the current value, so three numbers give an opaque colour.
  float f[4] = {v.r, v.g, v.b, 1};
  if (ReadFloats(j, f, 3, 4, ctx)) v = {f[0], f[1], f[2], f[3]};
}

namespace detail {
void DeferHandle(const Json& j, LoadContext& ctx, LoadContext::Binder bind, bool& isNull) {
  // True only for an explicit null, which tells the caller to clear the handle. After a malformed
  // value it stays false and the handle is left as it was.
  isNull = false;
  if (j.is_null()) {
    isNull = true;
    return;
  }
  // The size test guards the [0] and also refuses a lone "#".
  if (!j.is_string() || j.get<std::string>().size() < 2 || j.get<std::string>()[0] != '#') {
    ctx.Error("expected a reference \"#id\" or null, got " + json::TypeName(j));
    return;
  }
  // The id is passed on without its mark: "#door" is deferred as "door".
  ctx.DeferReference(j.get<std::string>().substr(1), std::move(bind));
}
}  // namespace detail

}  // namespace pel
