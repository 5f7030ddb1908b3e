#pragma once
// A text label drawn with the UI fonts (see FontLibrary): size in canvas units, colour,
// alignment inside the element's rectangle, word wrapping (Chinese wraps between characters),
// line spacing, optional best fit (shrinks the size until the text fits, down to minFontSize),
// an outline and a drop shadow. Text is laid out at the canvas's screen scale, so it stays sharp
// on every screen; it is laid out again only when the text, its size or its box change.
// Labels do not take pointer presses unless raycastTarget is set, so a label on a button leaves
// the press to the button's image. With richText, colour mark-up in the text is drawn, not shown:
// "<color=red>...</color>" (a name: red, green, blue, yellow, cyan, magenta, orange, white,
// black, grey) or "<color=#RRGGBB>" / "<color=#RRGGBBAA>", nested; a tag that is not one stays
// as text. Rich text with mark-up breaks lines only at '\n' (it is not wrapped).
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextBitmap.h"

namespace pel {

enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 28;  // canvas units
  bool bold = false;
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool wrap = true;
  float lineSpacing = 1;
  bool bestFit = false;
  int minFontSize = 10;
  bool outline = false;
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 2;  // canvas units
  bool shadow = false;
  Color shadowColor{0, 0, 0, 0.5f};
  Vec2 shadowOffset{2, -2};  // canvas units, y up
  bool richText = false;     // draw colour mark-up (above) instead of showing it

  Text();
  static void Reflect(Fields<Text>& f);

  void SetText(std::string value) { text = std::move(value); }

  // The laid-out text for a placement (cached); empty when there is nothing to draw.
  std::shared_ptr<const TextBitmap> Layout(const UiSpace& space) const;
  // The font size in pixels the last layout used (after best fit).
  int layoutPixelSize() const { return cache_.bitmap ? cache_.bitmap->pixelSize : 0; }

  void Paint(UiDrawList& out, const UiSpace& space, float groupAlpha) const override;

 private:
  struct Cache {
    std::string text;
    int pixelSize = 0, boxWidth = 0, boxHeight = 0, align = 0, minPixelSize = 0, outlinePx = 0;
    bool bold = false, wrap = false, bestFit = false, rich = false;
    float lineSpacing = 0;
    std::shared_ptr<const TextBitmap> bitmap;
    std::shared_ptr<const TextBitmap> outlined;  // the bitmap grown by outlinePx on every side
    // Rich text with mark-up: the glyphs by colour (0: the label's colour), each the bitmap's size.
    std::vector<std::shared_ptr<const TextBitmap>> spans;
    std::vector<Color> spanColors;  // spanColors[k - 1] for span k
    bool operator==(const Cache& o) const {
      return text == o.text && pixelSize == o.pixelSize && boxWidth == o.boxWidth && boxHeight == o.boxHeight &&
             align == o.align && minPixelSize == o.minPixelSize && outlinePx == o.outlinePx && bold == o.bold &&
             wrap == o.wrap && bestFit == o.bestFit && lineSpacing == o.lineSpacing && rich == o.rich;
    }
  };
  void Refresh(const UiSpace& space) const;
  mutable Cache cache_;
};

// Colour mark-up taken out of text: the text to draw, the colour class of each of its code
// points (0 none, k the colour colors[k - 1]). False, leaving out alone, when text has none.
struct ColorMarkup {
  std::string plain;
  std::vector<int> classes;
  std::vector<Color> colors;
};
bool ParseColorMarkup(const std::string& text, ColorMarkup& out);

}  // namespace pel

#include "engine/core/Fields.h"

namespace pel {
// Alignment in files: a name ("MiddleCenter") or its number (0 UpperLeft ... 8 LowerRight).
template <>
struct FieldCodec<TextAlignment> {
  static constexpr bool kHasRefs = false;
  static void Load(TextAlignment& v, const Json& j, LoadContext& ctx);
  static void Remap(TextAlignment&, const RemapTable&) {}
};
}  // namespace pel
