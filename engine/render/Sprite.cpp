/*
 * Builds sprites from textures and resolves resource paths to shared ones. Load and LoadAsset both
 * go through LoadCached, which looks in the runtime's asset map before it reads the picture and
 * its settings, and they differ only in where a failure is reported. Unusable settings give a
 * warning and a fallback, while a picture that cannot be loaded gives a null sprite.
 */
#include "engine/render/Sprite.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/Fields.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Resources.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Texture.h"

namespace pel {
namespace {

// The optional sidecar next to a sprite's picture.
struct SpriteSettings {
  float pixelsPerUnit = 100;
  Vec2 pivot{0.5f, 0.5f};
  std::vector<float> rect;  // x, y, width, height in texels from the top-left; empty: all

  static void Reflect(Fields<SpriteSettings>& f) {
    f.Add("pixelsPerUnit", &SpriteSettings::pixelsPerUnit)
        .Add("pivot", &SpriteSettings::pivot)
        .Add("rect", &SpriteSettings::rect);
  }
};

// Whenever the result is null, error holds the reason.
std::shared_ptr<Sprite> LoadCached(const std::string& path, std::string& error) {
  RenderAssets* assets = RenderAssets::Get();
  if (assets) {
    auto& map = assets->Map<Sprite>();
    if (auto it = map.find(path); it != map.end()) {
      // A null entry records an earlier failure, so the files are not tried again; the map keeps
      // no message, so a general one is given.
      if (!it->second) error = "the sprite could not be read earlier";
      return it->second;
    }
  }
  std::shared_ptr<Sprite> sprite;
  std::string textureError;
  std::shared_ptr<Texture> tex;
  if (auto file = LocateRenderResource(path, ".png")) tex = Texture::LoadFile(*file, &textureError);
  else textureError = "no such image resource (" + path + ".png)";
  if (!tex) {
    error = textureError;
  } else {
    SpriteSettings settings;
    if (LocateRenderResource(path, ".json")) LoadSettingsAsset(path, settings, true);
    const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    RectF rect{0, 0, tw, th};
    if (settings.rect.size() == 4) {
      RectF r{settings.rect[0], settings.rect[1], settings.rect[2], settings.rect[3]};
      // With a 64x32 picture, [32, 0, 32, 32] ends at x 64 and is accepted; [40, 0, 32, 32] would
      // end at 72, so the whole picture is used.
      if (r.IsEmpty() || r.x < 0 || r.y < 0 || r.xMax() > tw || r.yMax() > th)
        Debug::LogWarning("[Render] sprite '" + path + "': rect lies outside its " + std::to_string(tex->width()) +
                          "x" + std::to_string(tex->height()) + " picture; the whole picture is used");
      else rect = r;
    } else if (!settings.rect.empty()) {
      Debug::LogWarning("[Render] sprite '" + path + "': rect needs 4 numbers (x, y, width, height)");
    }
    float ppu = settings.pixelsPerUnit;
    // Written as a negation so that NaN is caught too.
    if (!(ppu > 0)) {
      Debug::LogWarning("[Render] sprite '" + path + "': pixelsPerUnit must be above 0; 100 is used");
      ppu = 100;
    }
    sprite = Sprite::Create(std::move(tex), rect, settings.pivot, ppu, path);
  }
  // Failures are stored as well. Without an asset map nothing is kept, and each call loads afresh.
  if (assets) assets->Map<Sprite>()[path] = sprite;
  return sprite;
}

}  // namespace

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, RectF rect, Vec2 pivot, float pixelsPerUnit,
                                       std::string name) {
  auto s = std::make_shared<Sprite>();
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivot_ = pivot;
  // size() divides by this value, so zero, negatives and NaN become 100.
  s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
  s->name_ = std::move(name);
  return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Vec2 pivot, float pixelsPerUnit,
                                       std::string name) {
  RectF rect;
  // The size has to be read before the texture is moved away below.
  if (texture) rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  return Create(std::move(texture), rect, pivot, pixelsPerUnit, std::move(name));
}

std::shared_ptr<Sprite> Sprite::LoadAsset(const std::string& path, LoadContext& ctx) {
  std::string error;
  auto s = LoadCached(path, error);
  if (!s) ctx.Error("sprite '" + path + "': " + error);
  return s;
}

std::shared_ptr<Sprite> Sprite::Load(const std::string& path) {
  std::string error;
  auto s = LoadCached(path, error);
  if (!s) Debug::LogError("[Render] sprite '" + path + "': " + error);
  return s;
}

// A 200x100 texel rect at 100 pixels per unit measures 2x1; pivot (0.5, 0) puts it at x -1 to 1, y
// 0 to 1.
RectF Sprite::localBounds() const {
  Vec2 sz = size();
  return {-pivot_.x * sz.x, -pivot_.y * sz.y, sz.x, sz.y};
}

}  // namespace pel
