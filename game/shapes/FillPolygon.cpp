/*
 * Builds a filled mesh from the outline of the object's polygon collider and hands it to the mesh
 * filter. The collider must have its final points before Rellenar runs, since they are read once
 * and later changes need another call.
 */
#include "game/shapes/FillPolygon.h"

#include <memory>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Triangulator.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

void FillPolygon::Reflect(pel::Fields<FillPolygon>& f) { f.Add("pc2", &FillPolygon::pc2); }

void FillPolygon::Rellenar() {
  // Looked up again on each call, replacing whatever pc2 held.
  pc2 = GetComponent<pel::PolygonCollider2D>();
  pel::MeshFilter* filter = GetComponent<pel::MeshFilter>();
  if (!pc2 || !filter) {
    pel::Debug::LogError("[Shapes] FillPolygon on '" + name() + "' needs a polygon collider and a mesh filter");
    return;
  }
  std::vector<pel::Vec2> outline;
  outline.reserve(static_cast<std::size_t>(pc2->GetTotalPointCount()));
  for (int p = 0; p < pc2->pathCount(); ++p)
    for (pel::Vec2 v : pc2->GetPath(p)) outline.push_back(v);

  std::vector<pel::Vec3> vertices;
  std::vector<pel::Vec2> uv;
  vertices.reserve(outline.size());
  uv.reserve(outline.size());
  // One vertex per outline point in the same order, because the triangle indices made from the
  // outline refer to these positions.
  for (pel::Vec2 v : outline) {
    vertices.emplace_back(v.x, v.y, 0.f);
    uv.push_back(v);  // world units: a tiled texture lines up across shapes
  }

  // A fresh mesh is built for each call, so the one set before is not edited in place.
  auto mesh = std::make_shared<pel::Mesh>();
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(pel::Triangulator::Triangulate(outline));
  mesh->SetUVs(std::move(uv));
  filter->SetMesh(std::move(mesh));
}
