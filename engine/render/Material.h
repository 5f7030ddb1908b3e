#pragma once
// A material: what renderers paint with. Materials are shared assets, loaded by resource path
// ("Materials/Body" is <root>/Materials/Body.json) and cached per runtime, so every renderer
// that names the same path holds the same Material. File format (all keys optional):
//
//   { "color": [1, 1, 1, 1], "texture": "Textures/Paper", "textureScale": [1, 1],
//     "textureOffset": [0, 0], "dotted": false, "dashLength": 0.2, "gapLength": 0.15 }
//
// A texture is sampled with the mesh's texture coordinates (scaled, then offset; repeated) and
// multiplied by the colour. A dotted material makes a line renderer draw dashes of dashLength
// with gaps of gapLength, in world units along the line.
//
// A material field in a file is a resource path (the shared asset) or an object of the form
// above, a material of that one file: "material": { "color": [1, 0, 0, 1] } (copies of a
// template share it as they would share an asset).
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace pel {

class Texture;

class Material {
 public:
  Color color{1, 1, 1, 1};
  std::shared_ptr<Texture> mainTexture;
  Vec2 textureScale{1, 1};
  Vec2 textureOffset{0, 0};
  bool dotted = false;
  float dashLength = 0.2f;
  float gapLength = 0.15f;
  std::string name;  // the resource path it was loaded from, or a name given by code

  // Named colour properties set by code. A material holding both "_ColorHigh" and
  // "_ColorLow" paints a mesh with a vertical gradient from low at its bottom to high at its
  // top (times color), in place of vertex colours.
  void SetColor(const std::string& property, Color c);
  std::optional<Color> GetColor(const std::string& property) const;

  Material() = default;
  explicit Material(Color c) : color(c) {}

  static void Reflect(Fields<Material>& f);
  // The shared material at path, loaded on first use; a missing or malformed file is reported
  // at ctx and gives null.
  static std::shared_ptr<Material> LoadAsset(const std::string& path, LoadContext& ctx);
  // The same outside a file load; failures are logged with the "[Render]" prefix.
  static std::shared_ptr<Material> Load(const std::string& path);

 private:
  std::vector<std::pair<std::string, Color>> namedColors_;
};

// A material field takes a path or an inline material.
template <>
struct FieldCodec<std::shared_ptr<Material>> {
  static constexpr bool kHasRefs = false;
  static void Load(std::shared_ptr<Material>& v, const Json& j, LoadContext& ctx);
  static void Remap(std::shared_ptr<Material>&, const RemapTable&) {}
};

}  // namespace pel
