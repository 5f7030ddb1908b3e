#pragma once
// Draws a sprite at its object's transform, tinted by color (times the material colour when a
// material is set), mirrored by flipX / flipY.
#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace pel {

class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color{1, 1, 1, 1};
  bool flipX = false, flipY = false;

  static void Reflect(Fields<SpriteRenderer>& f);

  std::optional<RectF> bounds() const override;
  void Draw(const RenderContext& ctx) override;
};

}  // namespace pel
