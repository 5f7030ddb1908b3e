#pragma once
// The runtime's cache of render assets by resource path: textures, sprites, materials and
// meshes load once per runtime and are shared by everyone who names them. A failed load is
// remembered too, so a missing file is reported once. Used by the assets' Load functions.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Runtime.h"

namespace pel {

class Material;
class Mesh;
class Sprite;
class Texture;

class RenderAssets : public RuntimeService {
 public:
  // Of Runtime::Current(); null when there is no runtime.
  static RenderAssets* Get();

  template <class T>
  std::map<std::string, std::shared_ptr<T>>& Map();

 private:
  std::map<std::string, std::shared_ptr<Texture>> textures_;
  std::map<std::string, std::shared_ptr<Sprite>> sprites_;
  std::map<std::string, std::shared_ptr<Material>> materials_;
  std::map<std::string, std::shared_ptr<Mesh>> meshes_;
};

template <>
inline std::map<std::string, std::shared_ptr<Texture>>& RenderAssets::Map<Texture>() {
  return textures_;
}
template <>
inline std::map<std::string, std::shared_ptr<Sprite>>& RenderAssets::Map<Sprite>() {
  return sprites_;
}
template <>
inline std::map<std::string, std::shared_ptr<Material>>& RenderAssets::Map<Material>() {
  return materials_;
}
template <>
inline std::map<std::string, std::shared_ptr<Mesh>>& RenderAssets::Map<Mesh>() {
  return meshes_;
}

// Locates path + ext over the runtime's resource roots (the default roots without a runtime).
std::optional<std::string> LocateRenderResource(const std::string& path, const std::string& ext);

}  // namespace pel
