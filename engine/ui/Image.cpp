/*
 * Turns an image's settings into one draw command, or none when the fill, alpha or rectangle
 * leaves nothing to show.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/UiDrawList.h"

namespace pel {

void Image::Reflect(Fields<Image>& f) {
  ReflectGraphic(f);
  f.Add("fillAmount", &Image::fillAmount)
      .Add("fillOrigin", &Image::fillOrigin)
      .Add("cornerRadius", &Image::cornerRadius)
      .Add("sprite", &Image::sprite)
      .Add("preserveAspect", &Image::preserveAspect);
}

void Image::Paint(UiDrawList& out, const UiSpace& space, float groupAlpha) const {
  float amount = Clamp01(fillAmount);
  Color c = DrawColor(groupAlpha);
  if (amount <= 0 || c.a <= 0) return;
  Rect r = space.ScreenRect();
  if (r.width <= 0 || r.height <= 0) return;
  UiDrawCommand cmd;
  cmd.kind = sprite ? UiDrawCommand::Kind::Sprite : UiDrawCommand::Kind::Rect;
  if (sprite && preserveAspect && sprite->rect().width > 0 && sprite->rect().height > 0) {
    float aspect = sprite->rect().width / sprite->rect().height;
    // The sprite is fitted and centred: a square one in a 200 by 100 rectangle becomes 100 by 100,
    // moved 50 right.
    float w = std::min(r.width, r.height * aspect), h = w / aspect;
    r = {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
  }
  cmd.sprite = sprite;
  cmd.rect = r;
  cmd.color = c;
  cmd.source = gameObject();
  float unit = std::min(std::fabs(space.ax), std::fabs(space.ay));
  // The smaller axis scale is used, and half the shorter side is the limit, so corners cannot
  // overlap.
  cmd.radius = std::clamp(cornerRadius * unit, 0.f, std::min(r.width, r.height) * 0.5f);
  // The rectangle keeps its full size and only the clip range shrinks: 0.25 of 200 shows 50,
  // starting at x + 150 for a right origin.
  float shown = r.width * amount;
  if (fillOrigin == FillOrigin::Right) {
    cmd.clipX0 = r.xMax() - shown;
    cmd.clipX1 = r.xMax();
  } else {
    cmd.clipX0 = r.x;
    cmd.clipX1 = r.x + shown;
  }
  out.commands.push_back(std::move(cmd));
}

}  // namespace pel
