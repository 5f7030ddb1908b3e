/*
 * Turns a label's string and style into coverage bitmaps and then into coloured mask commands.
 * Paint asks Refresh for bitmaps matching the current placement; Refresh builds a key from the
 * layout inputs and renders again only when it differs from the cached one, stripping colour
 * mark-up first and searching for a fitting size if asked. Colours, shadow and vertical alignment
 * are applied in Paint, so changing them costs no new layout. The cache is written from const
 * methods, so even painting or measuring a label modifies it.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/UiDrawList.h"

namespace pel {

namespace {

// Indexed by the TextAlignment value, so the order must match the enum. The layout of three by
// three matters too: value % 3 is the column and value / 3 the row.
constexpr std::array<const char*, 9> kAlignmentNames = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                        "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                        "LowerLeft",  "LowerCenter",  "LowerRight"};

// Bounds the work in Dilate, where each covered pixel is spread over a disc whose area grows with
// the square of the radius.
constexpr int kMaxOutlinePx = 8;

// Prefers the canvas's own factor to the map's ax, so an animated local scale stretches the
// existing bitmap instead of forcing a new layout at each step.
float CanvasScale(const UiSpace& space) { return space.canvas ? space.canvas->scaleFactor() : std::fabs(space.ax); }

// Grows the coverage by a disc of radius r pixels; the result has r pixels of margin.
std::shared_ptr<const TextBitmap> Dilate(const TextBitmap& src, int r) {
  auto out = std::make_shared<TextBitmap>();
  out->width = src.width + 2 * r;
  out->height = src.height + 2 * r;
  out->lineCount = src.lineCount;
  out->pixelSize = src.pixelSize;
  out->alpha.assign(static_cast<std::size_t>(out->width) * out->height, 0);
  std::vector<std::pair<int, int>> disc;
  // The extra half pixel rounds the disc out: radius 1 takes the full 3 x 3 block, while radius 2
  // drops only its four corners, leaving 21 offsets.
  float limit = (r + 0.5f) * (r + 0.5f);
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (dx * dx + dy * dy <= limit) disc.emplace_back(dx, dy);
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) {
      std::uint8_t a = src.At(x, y);
      if (!a) continue;
      for (auto [dx, dy] : disc) {
        std::uint8_t& d = out->alpha[static_cast<std::size_t>(y + r + dy) * out->width + (x + r + dx)];
        // Keeps the strongest coverage instead of adding, so overlapping discs cannot overflow the
        // byte and soft glyph edges stay soft.
        if (a > d) d = a;
      }
    }
  return out;
}

struct NamedColor {
  const char* name;
  Color color;
};
// Blue is lightened a little from pure blue, which reads badly on the dark panels that show logs.
const NamedColor kNamedColors[] = {
    {"red", {1, 0.25f, 0.25f, 1}},   {"green", {0.3f, 0.85f, 0.3f, 1}}, {"blue", {0.35f, 0.55f, 1, 1}},
    {"yellow", {1, 0.92f, 0.2f, 1}}, {"cyan", {0.2f, 0.9f, 0.95f, 1}},  {"magenta", {0.95f, 0.3f, 0.95f, 1}},
    {"orange", {1, 0.6f, 0.1f, 1}},  {"white", {1, 1, 1, 1}},           {"black", {0, 0, 0, 1}},
    {"grey", {0.6f, 0.6f, 0.6f, 1}}, {"gray", {0.6f, 0.6f, 0.6f, 1}},
};

// Tries the names, which are case-sensitive, and then the hexadecimal forms. On failure out is
// untouched.
bool ParseColorValue(std::string_view v, Color& out) {
  for (const NamedColor& n : kNamedColors)
    if (v == n.name) {
      out = n.color;
      return true;
    }
  if (v.size() != 7 && v.size() != 9) return false;
  if (v[0] != '#') return false;
  // Alpha keeps its 1 when only six digits are given: "#FF8000" yields 1, 128/255, 0 and 1.
  float parts[4] = {1, 1, 1, 1};
  for (std::size_t i = 1, k = 0; i < v.size(); i += 2, ++k) {
    int value = 0;
    for (std::size_t d = i; d < i + 2; ++d) {
      const char c = v[d];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    parts[k] = value / 255.0f;
  }
  out = Color(parts[0], parts[1], parts[2], parts[3]);
  return true;
}

}  // namespace

// For "a<color=red>b</color>c" the result is plain "abc", classes 0, 1, 0 and one colour. Each
// opening tag adds a class even if its colour was used before, and a tag left open lasts to the
// end of the text.
bool ParseColorMarkup(const std::string& text, ColorMarkup& out) {
  ColorMarkup m;
  std::vector<int> open;  // classes of the open tags, innermost last
  bool any = false;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 7, "<color=") == 0) {
      const std::size_t end = text.find('>', i + 7);
      Color c;
      if (end != std::string::npos && ParseColorValue(std::string_view(text).substr(i + 7, end - i - 7), c)) {
        m.colors.push_back(c);
        open.push_back(static_cast<int>(m.colors.size()));
        any = true;
        i = end + 1;
        continue;
      }
    } else if (!open.empty() && text.compare(i, 8, "</color>") == 0) {
      // Popping returns to the enclosing colour. A closing tag with nothing open never gets here
      // and is kept as text.
      open.pop_back();
      i += 8;
      continue;
    }
    // One byte of text; a code point starts at every byte that does not continue one.
    const auto b = static_cast<unsigned char>(text[i]);
    // In UTF-8 a three-byte Chinese character adds three bytes to plain but a single class, which
    // keeps classes aligned with code points.
    if ((b & 0xc0) != 0x80) m.classes.push_back(open.empty() ? 0 : open.back());
    m.plain.push_back(text[i]);
    ++i;
  }
  if (!any) return false;
  out = std::move(m);
  return true;
}

void FieldCodec<TextAlignment>::Load(TextAlignment& v, const Json& j, LoadContext& ctx) {
  int n = static_cast<int>(v);
  if (ReadNamedEnum(n, kAlignmentNames, "alignment", "UpperLeft ... MiddleCenter ... LowerRight", j, ctx))
    v = static_cast<TextAlignment>(n);
}

Text::Text() { raycastTarget = false; }

void Text::Reflect(Fields<Text>& f) {
  ReflectGraphic(f);
  f.Add("text", &Text::text)
      .Add("fontSize", &Text::fontSize)
      .Add("bold", &Text::bold)
      .Add("alignment", &Text::alignment)
      .Add("wrap", &Text::wrap)
      .Add("lineSpacing", &Text::lineSpacing)
      .Add("bestFit", &Text::bestFit)
      .Add("minFontSize", &Text::minFontSize)
      .Add("outline", &Text::outline)
      .Add("outlineColor", &Text::outlineColor)
      .Add("outlineWidth", &Text::outlineWidth)
      .Add("shadow", &Text::shadow)
      .Add("shadowColor", &Text::shadowColor)
      .Add("shadowOffset", &Text::shadowOffset)
      .Add("richText", &Text::richText);
}

// Whatever affects the rendered bitmaps must be part of the key and of Cache's comparison;
// otherwise a change to it would leave the old picture in place.
void Text::Refresh(const UiSpace& space) const {
  float scale = CanvasScale(space);
  Cache key;
  key.text = text;
  key.pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
  // Must follow pixelSize, its upper bound, so a minimum above the font size cannot enlarge the
  // text.
  key.minPixelSize = std::clamp(static_cast<int>(std::lround(minFontSize * scale)), 1, key.pixelSize);
  key.boxWidth = static_cast<int>(std::lround(space.rect.width * scale));
  key.boxHeight = static_cast<int>(std::lround(space.rect.height * scale));
  // Only the column matters to the bitmap, since it places lines relative to each other; Paint
  // handles the row.
  key.align = static_cast<int>(alignment) % 3;
  key.bold = bold;
  key.wrap = wrap;
  key.bestFit = bestFit;
  key.lineSpacing = lineSpacing;
  key.outlinePx = outline ? std::clamp(static_cast<int>(std::lround(outlineWidth * scale)), 0, kMaxOutlinePx) : 0;
  key.rich = richText;
  // The bitmap test covers the first call, and the comparison leaves the bitmaps out, as the new
  // key has none yet.
  if (cache_.bitmap && key == cache_) return;
  ColorMarkup markup;
  const bool marked = richText && ParseColorMarkup(text, markup);
  const std::string& drawn = marked ? markup.plain : text;

  auto render = [&](int px) {
    TextStyle style;
    style.pixelSize = px;
    style.bold = bold;
    style.lineSpacing = lineSpacing;
    // Zero stands for no wrapping, so a box of no width is raised to 1 to keep wrapping on.
    style.wrapWidth = wrap && !marked ? std::max(1, key.boxWidth) : 0;
    style.align = key.align;
    return FontLibrary::Get().Render(drawn, style);
  };
  auto fits = [&](const TextBitmap& b) { return b.width <= key.boxWidth && b.height <= key.boxHeight; };

  std::shared_ptr<const TextBitmap> bitmap = render(key.pixelSize);
  if (bestFit && !text.empty() && !fits(*bitmap) && key.minPixelSize < key.pixelSize) {
    // The largest size that fits; the smallest allowed when none does.
    int lo = key.minPixelSize, hi = key.pixelSize - 1;
    std::shared_ptr<const TextBitmap> best = render(lo);
    while (lo < hi) {
      // Rounding up guarantees progress when lo and hi are neighbours. From 10 to 27 the first try
      // is 19: a fit moves lo to 19, a miss moves hi to 18. The search relies on smaller sizes
      // fitting whenever a larger one does.
      int mid = (lo + hi + 1) / 2;
      auto b = render(mid);
      if (fits(*b)) {
        lo = mid;
        best = b;
      } else {
        hi = mid - 1;
      }
    }
    if (best->pixelSize != lo) best = render(lo);
    bitmap = best;
  }
  key.bitmap = bitmap;
  if (marked && !bitmap->empty()) {
    TextStyle style;
    // Takes the size chosen by best fit and, as for the main bitmap of marked text, sets no wrap
    // width, so the coloured glyphs line up with it.
    style.pixelSize = bitmap->pixelSize;
    style.bold = bold;
    style.lineSpacing = lineSpacing;
    style.align = key.align;
    // One more than the colours, because class 0 is text outside any tag.
    const int classes = static_cast<int>(markup.colors.size()) + 1;
    key.spans = FontLibrary::Get().RenderClasses(drawn, markup.classes, classes, style);
    key.spanColors = std::move(markup.colors);
  }
  // Grown from the bitmap of the whole text, so differently coloured parts share one outline.
  if (key.outlinePx > 0 && !bitmap->empty()) key.outlined = Dilate(*bitmap, key.outlinePx);
  cache_ = std::move(key);
}

// The returned pointer shares ownership, so the bitmap outlives a later replacement of the cache.
std::shared_ptr<const TextBitmap> Text::Layout(const UiSpace& space) const {
  Refresh(space);
  return cache_.bitmap;
}

void Text::Paint(UiDrawList& out, const UiSpace& space, float groupAlpha) const {
  if (text.empty()) return;
  Color c = DrawColor(groupAlpha);
  if (c.a <= 0) return;
  Refresh(space);
  const auto& bmp = cache_.bitmap;
  if (!bmp || bmp->empty()) return;
  float scale = CanvasScale(space);
  // Bitmap pixels become canvas units here, because the placement below is done before mapping to
  // the screen.
  float bw = bmp->width / scale, bh = bmp->height / scale;
  int h = static_cast<int>(alignment) % 3, v = static_cast<int>(alignment) / 3;
  const Rect& r = space.rect;
  // Text larger than its box is not cut: it spills evenly when centred, otherwise past the edge
  // opposite its alignment.
  float x = h == 0 ? r.x : h == 1 ? r.x + (r.width - bw) * 0.5f : r.xMax() - bw;
  float y = v == 0 ? r.yMax() - bh : v == 1 ? r.y + (r.height - bh) * 0.5f : r.y;

  // Whole pixels when nothing but the canvas scales the label: glyphs stay crisp.
  bool snap = std::fabs(std::fabs(space.ax) - scale) < 1e-4f && std::fabs(std::fabs(space.ay) - scale) < 1e-4f;
  auto place = [&](float cxu, float cyu, float wu, float hu) {
    UiSpace s = space;
    s.rect = {cxu, cyu, wu, hu};
    Rect sr = s.ScreenRect();
    if (snap) {
      sr.x = std::round(sr.x);
      sr.y = std::round(sr.y);
      sr.width = std::round(sr.width);
      sr.height = std::round(sr.height);
    }
    return sr;
  };
  auto emit = [&](const std::shared_ptr<const TextBitmap>& mask, Rect dest, Color col) {
    UiDrawCommand cmd;
    cmd.kind = UiDrawCommand::Kind::Mask;
    cmd.rect = dest;
    cmd.clipX0 = dest.x;
    cmd.clipX1 = dest.xMax();
    cmd.color = col;
    // The command shares ownership of the mask, so it stays valid if the label is laid out again
    // before drawing.
    cmd.mask = mask;
    cmd.source = gameObject();
    out.commands.push_back(std::move(cmd));
  };
  // Multiplying by the label's alpha makes shadow, outline and tagged colours fade with it: a
  // shadow of 0.5 on a label at 0.5 is drawn at 0.25.
  auto withAlpha = [&](Color k) { return Color{k.r, k.g, k.b, Clamp01(k.a * c.a)}; };

  // The outlined bitmap has a margin on each side, so its rectangle starts this much earlier and
  // is twice this much larger, keeping the glyphs registered.
  float pad = cache_.outlined ? cache_.outlinePx / scale : 0;
  const auto& body = cache_.outlined ? cache_.outlined : bmp;
  // Commands are appended back to front: shadow, outline, then glyphs. The shadow uses the
  // outlined shape when there is one.
  if (shadow) {
    emit(body, place(x - pad + shadowOffset.x, y - pad + shadowOffset.y, bw + 2 * pad, bh + 2 * pad),
         withAlpha(shadowColor));
  }
  if (cache_.outlined)
    emit(cache_.outlined, place(x - pad, y - pad, bw + 2 * pad, bh + 2 * pad), withAlpha(outlineColor));
  if (cache_.spans.empty()) {
    emit(bmp, place(x, y, bw, bh), c);
    return;
  }
  for (std::size_t k = 0; k < cache_.spans.size(); ++k) {
    // A colour class may own no glyphs, as class 0 does when the whole text is inside tags.
    if (cache_.spans[k]->empty()) continue;
    emit(cache_.spans[k], place(x, y, bw, bh), k == 0 ? c : withAlpha(cache_.spanColors[k - 1]));
  }
}

}  // namespace pel
