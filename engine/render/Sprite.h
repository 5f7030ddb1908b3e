#pragma once
// A picture for sprite renderers: a rectangle of a texture, its pivot and its pixels per world
// unit. "Sprites/Faces/Eye1" loads <root>/Sprites/Faces/Eye1.png; an optional
// <root>/Sprites/Faces/Eye1.json next to it may set { "pixelsPerUnit": 100, "pivot": [0.5, 0.5],
// "rect": [x, y, width, height] } (rect in texels from the top-left). Sprites are shared
// assets cached per runtime; Create makes one from a texture drawn by code.
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace pel {

class LoadContext;
class Texture;

class Sprite {
 public:
  // pivot is normalised with y up: (0, 0) the bottom-left corner, (0.5, 0.5) the centre.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, RectF rect, Vec2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100, std::string name = {});
  // The whole texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Vec2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100, std::string name = {});
  static std::shared_ptr<Sprite> LoadAsset(const std::string& path, LoadContext& ctx);
  // The same outside a file load; failures are logged with the "[Render]" prefix.
  static std::shared_ptr<Sprite> Load(const std::string& path);

  const std::shared_ptr<Texture>& texture() const { return texture_; }
  const RectF& rect() const { return rect_; }
  Vec2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  const std::string& name() const { return name_; }
  // Size in world units.
  Vec2 size() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }
  // The local rectangle the sprite covers around its object's origin, world units, y up.
  RectF localBounds() const;

 private:
  std::shared_ptr<Texture> texture_;
  RectF rect_;
  Vec2 pivot_{0.5f, 0.5f};
  float pixelsPerUnit_ = 100;
  std::string name_;
};

}  // namespace pel
