/*
 * Draws the UI in two stages: an overlay callback walks the UI tree to build a flat list of
 * commands, then replays the list onto the surface it is handed. Graphics append their own
 * commands, so the code here needs to know only the command kinds and how to cut each to its
 * visible columns. Both stages are static and take the list as a parameter, so a list can be built
 * without a surface. The overlay's own list stays readable until the next pass clears it.
 */
#include "engine/ui/UiRenderSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Surface.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiTree.h"

namespace pel {
namespace {

RectF ToRectF(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

Color WithAlpha(Color c, float k) { return {c.r, c.g, c.b, c.a * k}; }

// Draws with the columns [x0, x1) visible. Whole columns are clipped; a column the edge cuts
// through is drawn with its covered share of the opacity, so a draining bar moves smoothly.
void DrawColumns(Surface& s, float x0, float x1, const std::function<void(float opacity)>& draw) {
  // Written as a negation so that NaN edges are turned away too, before the surface's clip is
  // touched.
  if (!(x1 > x0)) return;
  const RectI saved = s.clipRect();
  // Intersecting with the saved clip means a column can narrow the caller's clip but not widen it.
  // A false result tells the caller to skip the draw, as nothing of the column is left.
  auto clipTo = [&](int a, int b) {
    RectI r = RectI::Intersection(saved, {a, saved.y, b - a, saved.height});
    if (r.IsEmpty()) return false;
    s.SetClipRect(r);
    return true;
  };
  int left = static_cast<int>(std::floor(x0)), right = static_cast<int>(std::floor(x1));
  // With x0 = 2.25 and x1 = 5.5, column 2 is drawn at 0.75, columns 3 and 4 at full opacity and
  // column 5 at 0.5. When both edges fall in one column, as with 2.25 and 2.5, it is drawn once at
  // their difference, 0.25.
  if (left == right) {
    if (clipTo(left, left + 1)) draw(x1 - x0);
  } else {
    int fullFrom = static_cast<int>(std::ceil(x0));
    if (fullFrom > left && clipTo(left, fullFrom)) draw(static_cast<float>(fullFrom) - x0);
    if (right > fullFrom && clipTo(fullFrom, right)) draw(1);
    if (x1 > right && clipTo(right, right + 1)) draw(x1 - right);
  }
  s.SetClipRect(saved);
}

// Builds the texture on first use and keeps it on the bitmap, so later draws reuse it. Coverage
// goes into all four channels, which is white already multiplied by its alpha. The buffer is sized
// from width and height but filled by alpha's length, so alpha must hold no more than width *
// height bytes.
const Texture& MaskTexture(const TextBitmap& bmp) {
  if (!bmp.texture) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(bmp.width) * bmp.height * 4);
    for (std::size_t i = 0; i < bmp.alpha.size(); ++i) {
      std::uint8_t a = bmp.alpha[i];
      rgba[i * 4 + 0] = a;
      rgba[i * 4 + 1] = a;
      rgba[i * 4 + 2] = a;
      rgba[i * 4 + 3] = a;
    }
    bmp.texture = Texture::FromPixels(bmp.width, bmp.height, rgba.data(), bmp.width * 4, true);
  }
  return *bmp.texture;
}

void DrawCommand(const UiDrawCommand& cmd, Surface& s) {
  // The small slack keeps float rounding from sending a fully visible command through the column
  // path. A command that leaves both clip edges at 0 has no visible columns and draws nothing, so
  // whoever fills a command must set them.
  bool clipped = cmd.clipX0 > cmd.rect.x + 1e-3f || cmd.clipX1 < cmd.rect.xMax() - 1e-3f;
  float x0 = std::max(cmd.clipX0, cmd.rect.x), x1 = std::min(cmd.clipX1, cmd.rect.xMax());
  RectF dest = ToRectF(cmd.rect);
  std::function<void(float)> draw;
  switch (cmd.kind) {
    case UiDrawCommand::Kind::Rect:
      draw = [&](float k) {
        Paint p = Paint::Solid(WithAlpha(cmd.color, k));
        if (cmd.radius > 0) s.FillRoundedRect(dest, cmd.radius, p);
        else s.FillRect(dest, p);
      };
      break;
    case UiDrawCommand::Kind::Sprite: {
      if (!cmd.sprite || !cmd.sprite->texture()) return;
      const RectF& sr = cmd.sprite->rect();
      // uv is relative to the sprite's own rect, not the whole texture: a rect at x 64, 32 wide,
      // with uv.x 0.5 and uv.width 0.25 reads 8 units starting at x 80.
      RectF source{sr.x + sr.width * cmd.uv.x, sr.y + sr.height * cmd.uv.y, sr.width * cmd.uv.width,
                   sr.height * cmd.uv.height};
      const Texture& tex = *cmd.sprite->texture();
      draw = [&, source](float k) { s.DrawImage(tex, source, dest, WithAlpha(cmd.color, k)); };
      break;
    }
    case UiDrawCommand::Kind::Mask: {
      if (!cmd.mask || cmd.mask->empty()) return;
      const TextBitmap& m = *cmd.mask;
      bool actualSize = std::fabs(cmd.rect.width - m.width) < 0.5f && std::fabs(cmd.rect.height - m.height) < 0.5f;
      // A mask within half a pixel of its own size is copied one to one at a rounded position,
      // which avoids resampling the glyphs. This path returns before any column clipping, so a
      // clipped mask goes through the texture even at its actual size.
      if (actualSize && !clipped) {
        s.DrawAlphaMask(m.alpha.data(), m.width, m.height, m.width, static_cast<int>(std::lround(cmd.rect.x)),
                        static_cast<int>(std::lround(cmd.rect.y)), cmd.color);
        return;
      }
      const Texture& tex = MaskTexture(m);
      draw = [&](float k) {
        s.DrawImage(tex, RectF{0, 0, static_cast<float>(m.width), static_cast<float>(m.height)}, dest,
                    WithAlpha(cmd.color, k));
      };
      break;
    }
  }
  if (!draw) return;
  if (clipped) DrawColumns(s, x0, x1, draw);
  else draw(1);
}

}  // namespace

UiRenderSystem::UiRenderSystem() {
  // The callback captures this, so the overlay must be removed before the object dies; the
  // destructor does that.
  overlayId_ = RenderSystem::Get().AddOverlay(kOverlayOrder, [this](Surface& surface) {
    last_.Clear();
    BuildDrawList(last_);
    DrawList(last_, surface);
  });
}

UiRenderSystem::~UiRenderSystem() {
  // Find can give null, and then there is no render system left to remove the overlay from.
  if (RenderSystem* rs = RenderSystem::Find()) rs->RemoveOverlay(overlayId_);
}

UiRenderSystem& UiRenderSystem::Get() { return Runtime::Current().Service<UiRenderSystem>(); }

void UiRenderSystem::BuildDrawList(UiDrawList& out) {
  UiTree::Walk([&](const UiElement& e) {
    // Children inherit the product of the alphas, so once it is zero here it is zero for the whole
    // subtree.
    if (e.alpha <= 0) return;
    for (auto* g : e.object->GetComponents<Graphic>())
      if (g->enabled()) g->Paint(out, e.space, e.alpha);
  });
}

void UiRenderSystem::DrawList(const UiDrawList& list, Surface& surface) {
  for (const UiDrawCommand& cmd : list.commands) DrawCommand(cmd, surface);
}

}  // namespace pel
