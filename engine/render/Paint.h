#pragma once
// How a rasterized shape is coloured: one colour, a linear gradient, or a texture mapped from
// pixel coordinates (the texture's colour multiplied by the tint). Colours are straight RGBA in
// 0..1; the surface premultiplies when it blends.
#include "engine/core/Math.h"
#include "engine/render/Affine2.h"
#include "engine/render/Texture.h"

namespace pel {

struct Paint {
  enum class Kind { Solid, LinearGradient, Textured };

  Kind kind = Kind::Solid;
  Color color{1, 1, 1, 1};  // the solid colour, or the tint of a texture
  // Linear gradient: fromColor at pixel point `from`, toColor at `to`, clamped beyond them.
  Vec2 from, to;
  Color fromColor, toColor;
  // Textured: the texture (must outlive the draw call), the map from pixel coordinates to its
  // uv (0..1, v = 0 on the top row) and how coordinates outside 0..1 are treated.
  const Texture* texture = nullptr;
  Affine2 uvFromPixel;
  Texture::WrapMode wrap = Texture::WrapMode::Clamp;

  static Paint Solid(Color c) {
    Paint p;
    p.color = c;
    return p;
  }
  static Paint Gradient(Vec2 p0, Color c0, Vec2 p1, Color c1) {
    Paint p;
    p.kind = Kind::LinearGradient;
    p.from = p0;
    p.to = p1;
    p.fromColor = c0;
    p.toColor = c1;
    return p;
  }
  static Paint Textured(const Texture& t, const Affine2& uvFromPixel, Color tint = {},
                        Texture::WrapMode wrap = Texture::WrapMode::Clamp) {
    Paint p;
    p.kind = Kind::Textured;
    p.texture = &t;
    p.uvFromPixel = uvFromPixel;
    p.color = tint;
    p.wrap = wrap;
    return p;
  }
};

}  // namespace pel
