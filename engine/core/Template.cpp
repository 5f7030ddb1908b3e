/*
 * Turns JSON text into a tree of prototype GameObjects that a Template owns. Load answers from the
 * runtime's cache or reads the file and calls FromText, which parses it and lets TemplateBuilder
 * walk the JSON recursively. A "template" key or a Prefab field leads back into Load, so loads can
 * nest, and the runtime's loading mark stops a circle. One LoadContext per file gathers errors and
 * ids, and references are resolved after the last root is built, so a field may name an object
 * that comes later in the file.
 */
#include "engine/core/Template.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonText.h"
#include "engine/core/Runtime.h"

namespace pel {

// Objects nested deeper than this in one template (its own children and the templates it
// copies in) are refused: every walk over an object tree recurses, and authored trees are a few
// levels deep.
constexpr std::size_t kMaxObjectDepth = 256;

// Counts levels, not edges: a lone object gives 1, an object with a grandchild gives 3.
std::size_t TreeHeight(const GameObject& o) {
  std::size_t h = 0;
  for (GameObject* child : o.transform().children()) h = std::max(h, TreeHeight(*child));
  return h + 1;
}

struct TemplateBuilder {
  Template& tpl;
  LoadContext& ctx;

  GameObject* NewObject(const std::string& name) {
    // The template owns the object through objects_; parent links and roots_ are plain pointers.
    // The vector holds unique_ptrs, so its growth does not move the objects and the returned
    // pointer stays valid.
    tpl.objects_.push_back(std::unique_ptr<GameObject>(new GameObject(name)));
    return tpl.objects_.back().get();
  }

  // Copies a prototype subtree from another template into this one.
  GameObject* CopyTree(const GameObject& src, GameObject* parent, RemapTable& table) {
    GameObject* o = NewObject(src.name());
    o->tag_ = src.tag_;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->transform_.localPosition_ = src.transform_.localPosition_;
    o->transform_.localRotation_ = src.transform_.localRotation_;
    o->transform_.localScale_ = src.transform_.localScale_;
    // Without a runtime, SetParent just relinks the two objects, so the local values copied above
    // stay as they are.
    if (parent) o->transform().SetParent(&parent->transform());
    table.Add(&src, o);
    for (auto& c : src.components()) {
      const ComponentType* type = ComponentRegistry::Get().Find(*c);
      // A component whose type is not registered is left out of both the copy and the table.
      if (!type) continue;
      Component* copy = o->AddComponent(type->clone(*c));
      table.Add(c.get(), copy);
    }
    for (GameObject* child : src.transform().children()) CopyTree(*child, o, table);
    return o;
  }

  // Second pass after CopyTree: a field may point to an object or component that is copied later
  // than its own, so the table has to be complete before the first field is remapped.
  void RemapTree(GameObject* o, const RemapTable& table) {
    for (auto& c : o->components()) {
      const ComponentType* type = ComponentRegistry::Get().Find(*c);
      if (type) RemapFields(type->self(c.get()), *type->fields, table);
    }
    for (GameObject* child : o->transform().children()) RemapTree(child, table);
  }

  // With overrideExisting, the first component of the same type receives the fields, and one is
  // added if there is none; two entries of one type then both write to that same component.
  // Without it, each valid entry adds a component.
  void LoadComponent(GameObject* o, const Json& j, bool overrideExisting) {
    if (!j.is_object()) {
      ctx.Error("expected a component object, got " + json::TypeName(j));
      return;
    }
    auto typeIt = j.find("type");
    if (typeIt == j.end() || !typeIt->is_string()) {
      ctx.Error("component without a \"type\"");
      return;
    }
    std::string typeName = typeIt->get<std::string>();
    const ComponentType* type = ComponentRegistry::Get().Find(typeName);
    if (!type) {
      ctx.Error("unknown component type '" + typeName + "'");
      return;
    }
    Component* target = nullptr;
    if (overrideExisting)
      for (auto& c : o->components())
        if (ComponentRegistry::Get().Find(*c) == type) {
          target = c.get();
          break;
        }
    if (!target) target = o->AddComponent(type->create());
    if (auto en = j.find("enabled"); en != j.end()) {
      // Read into a local first, so an unreadable value leaves the component's enabled state
      // alone.
      bool on = true;
      ctx.Push("enabled");
      if (json::Read(*en, on, ctx)) target->SetEnabled(on);
      ctx.Pop();
    }
    LoadFields(type->self(target), *type->fields, j, ctx, typeName, {"type", "enabled"});
  }

  // depth counts from 1 for a root.
  GameObject* LoadObject(const Json& j, GameObject* parent, std::size_t depth = 1) {
    if (!j.is_object()) {
      ctx.Error("expected an object, got " + json::TypeName(j));
      return nullptr;
    }
    if (depth > kMaxObjectDepth) {
      ctx.Error("objects nested deeper than " + std::to_string(kMaxObjectDepth) +
                " levels; the deeper ones are left out");
      return nullptr;
    }
    GameObject* o = nullptr;
    bool fromTemplate = false;
    // Handled ahead of the key loop, wherever the key stands in the JSON: the copy has to exist
    // before the other keys can override it.
    if (auto t = j.find("template"); t != j.end()) {
      ctx.Push("template");
      std::string path;
      if (json::Read(*t, path, ctx)) {
        auto sub = Template::Load(path);
        if (!sub || !sub->root()) ctx.Error("template '" + path + "' cannot be loaded");
        else if (depth - 1 + TreeHeight(*sub->root()) > kMaxObjectDepth)
          ctx.Error("template '" + path + "' would nest objects deeper than " + std::to_string(kMaxObjectDepth) +
                    " levels; it is left out");
        else {
          RemapTable table;
          o = CopyTree(*sub->root(), parent, table);
          RemapTree(o, table);
          fromTemplate = true;
        }
      }
      ctx.Pop();
    }
    // Also reached when the template could not be used: a plain object takes its place, so the
    // remaining keys and children still load.
    if (!o) {
      o = NewObject("GameObject");
      if (parent) o->transform().SetParent(&parent->transform());
    }
    // On a copied template these keys overwrite the copied values, while "children" entries are
    // appended after the children that came with the copy.
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const Json& v = it.value();
      ctx.Push(key);
      if (key == "name") json::Read(v, o->name_, ctx);
      else if (key == "tag") json::Read(v, o->tag_, ctx);
      else if (key == "active") json::Read(v, o->activeSelf_, ctx);
      else if (key == "layer") json::Read(v, o->layer_, ctx);
      else if (key == "id") {
        std::string id;
        // The id belongs to this file's context. Ids inside a copied template were registered with
        // the context of that template's own load.
        if (json::Read(v, id, ctx)) ctx.RegisterId(id, o);
      } else if (key == "position") FieldCodec<Vec3>::Load(o->transform_.localPosition_, v, ctx);
      else if (key == "rotation") json::Read(v, o->transform_.localRotation_, ctx);
      else if (key == "scale") {
        // A single number scales x and y and sets z to 1, so 2 gives (2, 2, 1).
        if (v.is_number()) {
          float s = 1;
          if (json::Read(v, s, ctx)) o->transform_.localScale_ = {s, s, 1};
        } else {
          // Starts from the current scale, which may come from a copied template. A two-element
          // array still ends with z = 1, whatever z was copied.
          Vec3 s = o->transform_.localScale_;
          FieldCodec<Vec3>::Load(s, v, ctx);
          if (v.is_array() && v.size() == 2) s.z = 1;
          o->transform_.localScale_ = s;
        }
      } else if (key == "components") {
        if (!v.is_array()) ctx.Error("expected an array of components");
        else
          for (std::size_t i = 0; i < v.size(); ++i) {
            ctx.Push(i);
            LoadComponent(o, v[i], fromTemplate);
            ctx.Pop();
          }
      } else if (key == "children") {
        if (!v.is_array()) ctx.Error("expected an array of children");
        else
          for (std::size_t i = 0; i < v.size(); ++i) {
            ctx.Push(i);
            LoadObject(v[i], o, depth + 1);
            ctx.Pop();
          }
      } else if (key != "template") {
        ctx.Warning("unknown key '" + key +
                    "' (known: name, tag, active, layer, id, position, rotation, "
                    "scale, components, children, template)");
      }
      ctx.Pop();
    }
    return o;
  }
};

// Defined here because the header merely declares GameObject, and destroying objects_ needs the
// complete type.
Template::~Template() = default;

// Returns null just for text that is not JSON. Other errors are counted, and the template may then
// have fewer roots or none.
std::shared_ptr<Template> Template::FromText(const std::string& text, const std::string& resourcePath, bool isScene) {
  Json j;
  std::string why;
  if (!ReadJson(text, resourcePath, j, why)) {
    Debug::LogError("[Resource] " + why);
    return nullptr;
  }
  // The constructor is private, so make_shared could not call it.
  auto tpl = std::shared_ptr<Template>(new Template());
  tpl->path_ = resourcePath;
  LoadContext ctx(resourcePath);
  TemplateBuilder b{*tpl, ctx};
  if (isScene) {
    const Json* objects = json::Find(j, "objects");
    if (!objects || !objects->is_array()) {
      ctx.Error("a scene needs an \"objects\" array");
    } else {
      ctx.Push("objects");
      for (std::size_t i = 0; i < objects->size(); ++i) {
        ctx.Push(i);
        if (GameObject* o = b.LoadObject((*objects)[i], nullptr)) tpl->roots_.push_back(o);
        ctx.Pop();
      }
      ctx.Pop();
    }
  } else if (GameObject* o = b.LoadObject(j, nullptr)) {
    tpl->roots_.push_back(o);
  }
  // Needs the ids of the whole file, so it follows the last root; the error count is read after it
  // to include what it reports.
  ctx.ResolveReferences();
  tpl->errors_ = ctx.errorCount();
  return tpl;
}

std::shared_ptr<const Template> Template::Load(const std::string& path) {
  Runtime& rt = Runtime::Current();
  // Only successful loads are cached, so a missing or malformed file is tried again at the next
  // call.
  if (auto cached = rt.CachedTemplate(path)) return cached;
  if (rt.IsTemplateLoading(path)) {
    Debug::LogError("[Resource] " + path + ".json: the template refers to itself");
    return nullptr;
  }
  auto text = rt.resources().ReadText(path, ".json");
  if (!text) {
    Debug::LogError("[Resource] " + path + ".json: missing");
    return nullptr;
  }
  // Set before parsing, because parsing can call Load again: if A copies B and B copies A, the
  // inner load of A finds the mark and returns null. It is cleared after a failed parse too.
  rt.SetTemplateLoading(path, true);
  std::shared_ptr<const Template> tpl = FromText(*text, path + ".json", false);
  rt.SetTemplateLoading(path, false);
  if (tpl) {
    // FromText was given the path with ".json" for its messages; the finished template carries the
    // same extensionless path it is cached under.
    const_cast<Template&>(*tpl).path_ = path;
    rt.CacheTemplate(path, tpl);
  }
  return tpl;
}

// Null clears the reference and an unreadable value leaves it unchanged. When the template fails
// to load, the path is kept with a null asset, so the Prefab tests false.
void FieldCodec<Prefab>::Load(Prefab& v, const Json& j, LoadContext& ctx) {
  if (j.is_null()) {
    v = {};
    return;
  }
  std::string path;
  if (!json::Read(j, path, ctx)) return;
  v.path = path;
  v.asset = Template::Load(path);
  if (!v.asset) ctx.Error("template '" + path + "' cannot be loaded");
}

}  // namespace pel
