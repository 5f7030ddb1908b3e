/*
 * Loads materials from JSON resources, shares them by path and reads material fields that hold
 * either a path or an inline object. Both path loaders go through LoadCached and differ only in
 * where they report a failure: LoadAsset to the load context, Load to the log. Inline materials
 * bypass the cache, so each read of one creates a separate object.
 */
#include "engine/render/Material.h"

#include "engine/core/Debug.h"
#include "engine/core/Resources.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Texture.h"

namespace pel {
namespace {

// Failures are cached too, as null, so a bad path is not read again while its entry remains; ok is
// worked out from the entry, letting every caller report the failure. When RenderAssets::Get()
// gives null nothing is cached, and each call builds a new Material.
std::shared_ptr<Material> LoadCached(const std::string& path, bool& ok) {
  RenderAssets* assets = RenderAssets::Get();
  if (assets) {
    auto& map = assets->Map<Material>();
    if (auto it = map.find(path); it != map.end()) {
      ok = it->second != nullptr;
      return it->second;
    }
  }
  auto m = std::make_shared<Material>();
  m->name = path;
  ok = LoadJsonResource(path, [&](const Json& j, LoadContext& ctx) {
    LoadFields(m.get(), FieldsOf<Material>(), j, ctx, "material");
  });
  // Drops the half-filled object so that callers and the cache see null rather than a default
  // material.
  if (!ok) m.reset();
  if (assets) assets->Map<Material>()[path] = m;
  return m;
}

}  // namespace

void Material::Reflect(Fields<Material>& f) {
  f.Add("color", &Material::color)
      .Add("texture", &Material::mainTexture)
      .Add("textureScale", &Material::textureScale)
      .Add("textureOffset", &Material::textureOffset)
      .Add("dotted", &Material::dotted)
      .Add("dashLength", &Material::dashLength)
      .Add("gapLength", &Material::gapLength);
}

std::shared_ptr<Material> Material::LoadAsset(const std::string& path, LoadContext& ctx) {
  bool ok = false;
  auto m = LoadCached(path, ok);
  if (!ok) ctx.Error("material '" + path + "' could not be loaded (Materials are JSON resources: " + path + ".json)");
  return m;
}

void FieldCodec<std::shared_ptr<Material>>::Load(std::shared_ptr<Material>& v, const Json& j, LoadContext& ctx) {
  if (json::IsNull(j)) {
    v.reset();
    return;
  }
  if (json::IsObject(j)) {
    auto m = std::make_shared<Material>();
    LoadFields(m.get(), FieldsOf<Material>(), j, ctx, "material");
    m->name = ctx.resource() + " (inline)";
    v = std::move(m);
    return;
  }
  std::string path;
  // If no path can be read, v keeps its earlier value; a path that fails to load sets it to null.
  if (json::Read(j, path, ctx)) v = Material::LoadAsset(path, ctx);
}

std::shared_ptr<Material> Material::Load(const std::string& path) {
  bool ok = false;
  auto m = LoadCached(path, ok);
  if (!ok) Debug::LogError("[Render] material '" + path + "' could not be loaded");
  return m;
}

void Material::SetColor(const std::string& property, Color c) {
  // Overwriting an existing entry keeps names unique, so the first match in GetColor is the only
  // one.
  for (auto& [n, value] : namedColors_)
    if (n == property) {
      value = c;
      return;
    }
  namedColors_.emplace_back(property, c);
}

std::optional<Color> Material::GetColor(const std::string& property) const {
  for (const auto& [n, value] : namedColors_)
    if (n == property) return value;
  return std::nullopt;
}

}  // namespace pel
