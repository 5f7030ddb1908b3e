#pragma once
// Base of everything drawn in the world. A renderer is drawn while it is enabled and its object
// is active; the order is sortingOrder (lower first), then depth (larger world z, farther from
// the camera, first), then creation order. Each rendered frame records whether the renderer's
// world bounds met the main camera's view (isVisible()); that record is computed every frame,
// also when no pixels are wanted.
//
// Materials: a renderer holds a shared material. material() gives the renderer a copy of its
// own on first access (copy on write) and returns that copy from then on; sharedMaterial() is
// the one it currently uses. A copied renderer (Instantiate) shares the original's shared
// material, and gets a duplicate of the original's own material when it had one.
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/Affine2.h"
#include "engine/render/Material.h"
#include "engine/render/Rect.h"

namespace pel {

class Camera;
class Surface;

// What a renderer draws with; valid during Renderer::Draw only.
struct RenderContext {
  Surface& surface;
  const Camera& camera;
  Affine2 worldToPixel;  // world x, y to surface pixels
  float pixelsPerUnit;   // surface pixels per world unit
  RectF viewRect;        // the world rectangle seen
};

class Renderer : public Component {
 public:
  int sortingOrder = 0;

  Renderer();
  Renderer(const Renderer& other);
  ~Renderer() override;

  // World-space bounds of what the renderer would draw now; nullopt when it draws nothing.
  virtual std::optional<RectF> bounds() const = 0;
  // Draws into ctx.surface. Called by the render system for enabled renderers in view.
  virtual void Draw(const RenderContext& ctx) = 0;

  // The bounds met the main camera's view in the last rendered frame.
  bool isVisible() const { return visible_; }

  // This renderer's own material, copied from the shared one on first access. Never null: a
  // renderer without a material gets a new white one.
  const std::shared_ptr<Material>& material();
  // The material in use (shared or own); may be null.
  const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
  // Uses m as a shared material: a later material() call copies it again.
  void SetSharedMaterial(std::shared_ptr<Material> m);
  // The material colour, white when there is no material.
  Color materialColor() const;

  // Order of creation among renderers, for stable draw order; a copy is created later.
  std::uint64_t creationOrder() const { return creationOrder_; }
  // World z of the object, the depth used for ordering.
  float depth() const;

  // Subclasses that override these must call them: they register with the render system.
  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Adds "sortingOrder" and "material" to a subclass's field list.
  template <class T>
  static void ReflectRenderer(Fields<T>& f) {
    f.Add("sortingOrder", &Renderer::sortingOrder).Add("material", &Renderer::material_);
  }

 private:
  friend class RenderSystem;
  std::shared_ptr<Material> material_;
  bool ownsMaterial_ = false;
  bool visible_ = false;
  std::uint64_t creationOrder_;
};

}  // namespace pel
