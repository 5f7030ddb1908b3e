/*
 * Draws a mesh as flat 2D triangles: drawnMesh finds the mesh through the filter beside the
 * component, and Draw takes its vertices to pixels. The paint is the first case that fits: a
 * texture with one uv per vertex, a gradient from bottom to top, or a plain tint. bounds takes the
 * same mesh to world space, so RenderSystem can leave it out when it lies outside the view.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Surface.h"
#include "engine/render/Texture.h"
#include "engine/render/WorldTransform.h"

namespace pel {

void MeshRenderer::Reflect(Fields<MeshRenderer>& f) { ReflectRenderer(f); }

const Mesh* MeshRenderer::drawnMesh() const {
  MeshFilter* filter = GetComponent<MeshFilter>();
  return filter ? filter->sharedMesh().get() : nullptr;
}

Vec2 MeshRenderer::WorldVertex(const Mesh& mesh, int index) const {
  // An index outside the mesh gives the zero vector, so a caller that needs a real corner has to
  // test the range itself.
  if (index < 0 || index >= mesh.vertexCount()) return {};
  return WorldAffine(transform()).Apply(mesh.vertices[index].xy());
}

std::optional<RectF> MeshRenderer::bounds() const {
  const Mesh* mesh = drawnMesh();
  if (!mesh) return std::nullopt;
  auto local = mesh->bounds();
  if (!local) return std::nullopt;
  return TransformRect(WorldAffine(transform()), *local);
}

void MeshRenderer::Draw(const RenderContext& ctx) {
  const Mesh* mesh = drawnMesh();
  if (!mesh || mesh->triangles.size() < 3) return;
  const Affine2 m = ctx.worldToPixel * WorldAffine(transform());
  thread_local std::vector<Vec2> pts, uvs;
  // The buffers keep their memory between calls; the resize sets the count for this mesh.
  pts.resize(mesh->vertices.size());
  for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = m.Apply(mesh->vertices[i].xy());

  const Material* mat = sharedMaterial().get();
  Color tint = materialColor();
  std::span<const Color> colors;
  // Colours count only with one per vertex; otherwise the span stays empty.
  if (mesh->colors.size() == mesh->vertices.size()) colors = mesh->colors;
  if (mat && mat->mainTexture && mesh->uv.size() == mesh->vertices.size()) {
    // Mesh uv has v up; the texture's rows go down.
    uvs.resize(mesh->uv.size());
    for (std::size_t i = 0; i < uvs.size(); ++i) {
      Vec2 t = mesh->uv[i];
      // With scale 1 and offset 0, a v of 0.25 becomes 0.75, a quarter up from the texture's last
      // row.
      uvs[i] = {t.x * mat->textureScale.x + mat->textureOffset.x,
                1.0f - (t.y * mat->textureScale.y + mat->textureOffset.y)};
    }
    Paint p = Paint::Textured(*mat->mainTexture, {}, tint, Texture::WrapMode::Repeat);
    ctx.surface.FillTriangles(pts, mesh->triangles, p, colors, uvs);
    return;
  }
  if (mat) {
    auto high = mat->GetColor("_ColorHigh"), low = mat->GetColor("_ColorLow");
    if (high && low && !pts.empty()) {
      // A two-colour material: bottom to top of the mesh as drawn (pixel rows grow downwards).
      float top = pts.front().y, bottom = top;
      for (const Vec2& p : pts) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
      }
      const Paint gradient = Paint::Gradient({pts.front().x, bottom}, *low * tint, {pts.front().x, top}, *high * tint);
      ctx.surface.FillTriangles(pts, mesh->triangles, gradient, {});
      return;
    }
  }
  ctx.surface.FillTriangles(pts, mesh->triangles, Paint::Solid(tint), colors);
}

}  // namespace pel
