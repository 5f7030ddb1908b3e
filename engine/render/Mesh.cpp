/*
 * Builds meshes from JSON, checks their lists against each other and measures the area their
 * triangles cover. A field value goes through the codec to LoadAsset for a path or to FromJson for
 * inline data, and LoadAsset itself parses the file with FromJson. FromJson repairs what IsValid
 * rejects, so its result is consistent even after an error, whereas a path that cannot be loaded
 * gives null.
 */
#include "engine/render/Mesh.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/Resources.h"
#include "engine/render/RenderAssets.h"

namespace pel {

void Mesh::Clear() {
  vertices.clear();
  triangles.clear();
  uv.clear();
  colors.clear();
}

std::optional<RectF> Mesh::bounds() const {
  bool any = false;
  Vec2 lo, hi;
  const int n = vertexCount();
  // Testing t + 2 skips an incomplete last triple: with 7 indexes only t = 0 and t = 3 are
  // visited. The mesh lists are public and may not have been validated, hence the index check
  // below as well.
  for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      int i = triangles[t + k];
      if (i < 0 || i >= n) continue;
      Vec2 p = vertices[i].xy();
      // The first usable vertex seeds both corners; starting from zero would pull the origin into
      // the box.
      if (!any) lo = hi = p, any = true;
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
  }
  if (!any) return std::nullopt;
  return RectF::MinMax(lo, hi);
}

// Stops at the first problem and describes it in whyNot, which is left untouched when the mesh is
// valid.
bool Mesh::IsValid(std::string* whyNot) const {
  auto fail = [&](std::string why) {
    if (whyNot) *whyNot = std::move(why);
    return false;
  };
  if (triangles.size() % 3 != 0) return fail("the triangle list is not a multiple of 3 long");
  for (int i : triangles)
    if (i < 0 || i >= vertexCount())
      return fail("triangle index " + std::to_string(i) + " is outside the " + std::to_string(vertexCount()) +
                  " vertices");
  if (!uv.empty() && uv.size() != vertices.size()) return fail("uv has another count than the vertices");
  if (!colors.empty() && colors.size() != vertices.size()) return fail("colors has another count than the vertices");
  return true;
}

std::shared_ptr<Mesh> Mesh::FromJson(const Json& j, LoadContext& ctx) {
  auto m = std::make_shared<Mesh>();
  if (!j.is_object()) {
    ctx.Error("expected a mesh object or a mesh resource path, got " + json::TypeName(j));
    return m;
  }
  // An absent key leaves its list empty. Push and Pop must stay paired around the load so that the
  // context returns to its earlier state.
  auto readList = [&](const char* key, auto& list) {
    auto it = j.find(key);
    if (it == j.end()) return;
    ctx.Push(key);
    using Elem = typename std::decay_t<decltype(list)>::value_type;
    FieldCodec<std::vector<Elem>>::Load(list, *it, ctx);
    ctx.Pop();
  };
  readList("vertices", m->vertices);
  readList("triangles", m->triangles);
  readList("uv", m->uv);
  readList("colors", m->colors);
  // Unknown keys only warn, so a misspelt list name is noticed without rejecting the mesh. "name"
  // is accepted here but not read.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "vertices" && it.key() != "triangles" && it.key() != "uv" && it.key() != "colors" &&
        it.key() != "name")
      ctx.Warning("unknown mesh member '" + it.key() + "'");
  std::string why;
  if (!m->IsValid(&why)) {
    ctx.Error("invalid mesh: " + why);
    // Without triangles no index can be out of range, and bounds gives nullopt. A uv or colour
    // list is dropped only when its length is wrong: with 4 vertices, 3 uvs are cleared but 4
    // colours stay.
    m->triangles.clear();
    if (!m->uv.empty() && m->uv.size() != m->vertices.size()) m->uv.clear();
    if (!m->colors.empty() && m->colors.size() != m->vertices.size()) m->colors.clear();
  }
  return m;
}

std::shared_ptr<Mesh> Mesh::LoadAsset(const std::string& path, LoadContext& ctx) {
  RenderAssets* assets = RenderAssets::Get();
  if (assets) {
    auto& map = assets->Map<Mesh>();
    if (auto it = map.find(path); it != map.end()) {
      // A null entry records an earlier failure; it is reported again because this caller may have
      // a different context.
      if (!it->second) ctx.Error("mesh '" + path + "' could not be loaded");
      return it->second;
    }
  }
  std::shared_ptr<Mesh> mesh;
  bool ok = LoadJsonResource(path, [&](const Json& j, LoadContext& fileCtx) { mesh = FromJson(j, fileCtx); });
  if (!ok) {
    mesh.reset();
    ctx.Error("mesh '" + path + "' could not be loaded");
  } else if (mesh) {
    mesh->name = path;
  }
  // Stores failures as well, so the file is not read again while the entry remains.
  if (assets) assets->Map<Mesh>()[path] = mesh;
  return mesh;
}

void FieldCodec<std::shared_ptr<Mesh>>::Load(std::shared_ptr<Mesh>& v, const Json& j, LoadContext& ctx) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (j.is_string()) {
    v = Mesh::LoadAsset(j.get<std::string>(), ctx);
    return;
  }
  // Values that are neither null nor a string also land here; a number, say, is reported by
  // FromJson and leaves v holding an empty mesh, not null.
  v = Mesh::FromJson(j, ctx);
}

}  // namespace pel
