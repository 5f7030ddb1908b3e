#include "game/flow/OneWorld.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

void OneWorld::Reflect(pel::Fields<OneWorld>& f) {
  f.Add("bgTopColor", &OneWorld::bgTopColor)
      .Add("bgBottomColor", &OneWorld::bgBottomColor)
      .Add("bgGradientMat", &OneWorld::bgGradientMat);
}

// Also on creation: the play scene makes the world during its first update, and the frame it
// is drawn in comes before any Start of it.
void OneWorld::Awake() { Start(); }

void OneWorld::Start() {
  // Our materials carry one colour, so the gradient lives in the background mesh's vertex
  // colours, blended from bottom to top by height; the shared material tints all of it.
  auto* filter = GetComponent<pel::MeshFilter>();
  if (!filter || !filter->sharedMesh()) return;
  pel::Mesh& mesh = filter->mesh();
  if (mesh.vertices.empty()) return;
  float lo = mesh.vertices.front().y, hi = lo;
  for (const pel::Vec3& v : mesh.vertices) {
    lo = std::min(lo, v.y);
    hi = std::max(hi, v.y);
  }
  const float span = hi - lo;
  std::vector<pel::Color> colors;
  colors.reserve(mesh.vertices.size());
  for (const pel::Vec3& v : mesh.vertices) {
    const float t = span > 0 ? (v.y - lo) / span : 1.0f;
    colors.push_back(pel::Color{bgBottomColor.r + (bgTopColor.r - bgBottomColor.r) * t,
                                bgBottomColor.g + (bgTopColor.g - bgBottomColor.g) * t,
                                bgBottomColor.b + (bgTopColor.b - bgBottomColor.b) * t,
                                bgBottomColor.a + (bgTopColor.a - bgBottomColor.a) * t});
  }
  mesh.SetColors(std::move(colors));
  if (bgGradientMat)
    if (auto* renderer = GetComponent<pel::MeshRenderer>()) renderer->SetSharedMaterial(bgGradientMat);
}
