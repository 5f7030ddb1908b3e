#pragma once
// Draws the mesh of the MeshFilter on its object, transformed by the object's world transform,
// in the material's colour (times vertex colours, times the material's texture sampled with
// the mesh's uv). A renderer without a filter or with an empty mesh draws nothing and is never
// visible.
#include <optional>

#include "engine/render/Renderer.h"

namespace pel {

class Mesh;
class MeshFilter;

class MeshRenderer : public Renderer {
 public:
  static void Reflect(Fields<MeshRenderer>& f);

  std::optional<RectF> bounds() const override;
  void Draw(const RenderContext& ctx) override;

  // The mesh drawn (from the filter on the same object), or null.
  const Mesh* drawnMesh() const;
  // The mesh's vertex in world space.
  Vec2 WorldVertex(const Mesh& mesh, int index) const;
};

}  // namespace pel
