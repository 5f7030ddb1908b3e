#pragma once
// Triangle mesh data in an object's local space: vertices, triangles (index triples), texture
// coordinates (v up, as authored: uv = vertex x, y tiles a texture across shapes) and optional
// vertex colours. A mesh field in a file is a resource path ("Meshes/Quad" is
// <root>/Meshes/Quad.json) or the mesh itself:
//   { "vertices": [[x, y, z], ...], "triangles": [0, 1, 2, ...], "uv": [[u, v], ...],
//     "colors": [[r, g, b, a], ...] }
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace pel {

class Mesh {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  std::vector<Vec2> uv;       // empty, or one per vertex
  std::vector<Color> colors;  // empty, or one per vertex
  std::string name;

  void SetVertices(std::vector<Vec3> v) { vertices = std::move(v); }
  void SetTriangles(std::vector<int> t) { triangles = std::move(t); }
  void SetUVs(std::vector<Vec2> t) { uv = std::move(t); }
  void SetColors(std::vector<Color> c) { colors = std::move(c); }
  void Clear();
  int vertexCount() const { return static_cast<int>(vertices.size()); }

  // Local x, y bounds of the vertices used by triangles; nullopt for a mesh with no triangle.
  std::optional<RectF> bounds() const;
  // The triangles refer to existing vertices and the uv and colour lists are empty or complete.
  bool IsValid(std::string* whyNot = nullptr) const;

  static std::shared_ptr<Mesh> LoadAsset(const std::string& path, LoadContext& ctx);
  // Reads the inline form (above) into a new mesh; errors are reported at ctx.
  static std::shared_ptr<Mesh> FromJson(const Json& j, LoadContext& ctx);
};

// A mesh field takes a path or an inline mesh.
template <>
struct FieldCodec<std::shared_ptr<Mesh>> {
  static constexpr bool kHasRefs = false;
  static void Load(std::shared_ptr<Mesh>& v, const Json& j, LoadContext& ctx);
  static void Remap(std::shared_ptr<Mesh>&, const RemapTable&) {}
};

}  // namespace pel
