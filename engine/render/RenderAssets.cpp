/*
 * Finds the current runtime's asset cache and resource files; without a runtime the cache is null,
 * while the file lookup falls back to the default resource roots.
 */
#include "engine/render/RenderAssets.h"

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace pel {

RenderAssets* RenderAssets::Get() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? &rt->Service<RenderAssets>() : nullptr;
}

std::optional<std::string> LocateRenderResource(const std::string& path, const std::string& ext) {
  if (Runtime* rt = Runtime::CurrentOrNull()) return rt->resources().Locate(path, ext);
  return Resources(Resources::DefaultRoots()).Locate(path, ext);
}

}  // namespace pel
