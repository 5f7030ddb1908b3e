#pragma once
// An object template: a tree of inert prototype objects read from a JSON resource, and the
// Prefab reference that component fields use for it. Instantiate copies a template (or a live
// object tree) into the running scene. File format (all keys optional but "components"' type):
//
//   { "name": "Line", "tag": "shape", "active": true, "layer": 0, "id": "root",
//     "position": [0, 0, 0], "rotation": 0, "scale": [1, 1, 1],
//     "components": [ { "type": "Line", "enabled": true, "drawingCounter": 10,
//                       "edgeCol": "#root" } ],
//     "children": [ { ... }, { "template": "Faces/Face", "position": [0, 1] } ] }
//
// A child with "template" is a copy of that template's root; its other keys override the
// copy's, and each of its "components" entries sets fields of the copy's component of that
// type (or adds one). A scene file holds { "objects": [ ... ] }: several roots.
#include <memory>
#include <string>
#include <vector>

namespace pel {

class GameObject;
class LoadContext;
class Transform;

class Template {
 public:
  ~Template();
  // Loads "Folder/Name" from resources (Folder/Name.json), cached for the runtime. Returns null
  // when the file is missing or is not JSON; other errors leave out the failing piece.
  static std::shared_ptr<const Template> Load(const std::string& path);
  // Reads a scene file ({"objects": [...]}) or a single template from text; not cached.
  static std::shared_ptr<Template> FromText(const std::string& text, const std::string& resourcePath, bool isScene);

  const std::string& path() const { return path_; }
  const std::vector<GameObject*>& roots() const { return roots_; }
  GameObject* root() const { return roots_.empty() ? nullptr : roots_.front(); }
  int errorCount() const { return errors_; }

 private:
  friend struct TemplateBuilder;
  Template() = default;
  std::string path_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  int errors_ = 0;
};

// A component field that refers to a template by path ("Levels/Level01").
struct Prefab {
  std::string path;
  std::shared_ptr<const Template> asset;
  explicit operator bool() const { return asset && asset->root(); }
  GameObject* root() const { return asset ? asset->root() : nullptr; }
};

}  // namespace pel

#include "engine/core/Fields.h"

namespace pel {
template <>
struct FieldCodec<Prefab> {
  static constexpr bool kHasRefs = false;
  static void Load(Prefab& v, const Json& j, LoadContext& ctx);
  static void Remap(Prefab&, const RemapTable&) {}
};
}  // namespace pel
