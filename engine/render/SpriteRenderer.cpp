/*
 * Turns a sprite's texel rectangle into a textured quad on the surface; bounds and drawing repeat
 * the same skip test and flip, so change them together.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/Surface.h"
#include "engine/render/Texture.h"
#include "engine/render/WorldTransform.h"

namespace pel {

namespace {

// Local x, y (world units around the object's origin, flips applied) of texel coordinates.
Affine2 LocalFromTexel(const Sprite& s, bool flipX, bool flipY) {
  const RectF lb = s.localBounds();
  const RectF& r = s.rect();
  const float k = 1.0f / s.pixelsPerUnit();
  // Texel y runs down and local y up, hence -k: with k = 0.01, r.y = 32 and yMax = 0.5, the top
  // row lands at -0.32 + 0.5 + 0.32 = 0.5.
  Affine2 m{k, 0, 0, -k, lb.xMin() - r.x * k, lb.yMax() + r.y * k};
  // The flip comes last and mirrors about the object's origin, not the sprite's centre: x from 0
  // to 2 becomes -2 to 0.
  return Affine2::Scale(flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f) * m;
}

}  // namespace

void SpriteRenderer::Reflect(Fields<SpriteRenderer>& f) {
  ReflectRenderer(f);
  f.Add("sprite", &SpriteRenderer::sprite)
      .Add("color", &SpriteRenderer::color)
      .Add("flipX", &SpriteRenderer::flipX)
      .Add("flipY", &SpriteRenderer::flipY);
}

std::optional<RectF> SpriteRenderer::bounds() const {
  if (!sprite || !sprite->texture() || sprite->rect().IsEmpty()) return std::nullopt;
  Affine2 m = WorldAffine(transform()) * Affine2::Scale(flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f);
  return TransformRect(m, sprite->localBounds());
}

void SpriteRenderer::Draw(const RenderContext& ctx) {
  if (!sprite || !sprite->texture() || sprite->rect().IsEmpty()) return;
  // Applied right to left: texel to local, to world, to pixel.
  Affine2 pixelFromTexel = ctx.worldToPixel * WorldAffine(transform()) * LocalFromTexel(*sprite, flipX, flipY);
  ctx.surface.DrawImage(*sprite->texture(), sprite->rect(), pixelFromTexel, color * materialColor());
}

}  // namespace pel
