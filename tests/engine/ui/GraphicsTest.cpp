/*
 * Renders canvas elements without a window and checks images, text and layout by their pixels,
 * draw commands and rectangles. Most tests hang one element under a shared canvas, set its
 * properties, then either draw a picture and scan it or ask the element for its layout directly.
 * Pictures and draw lists show the state at the time they were made, so properties are set first.
 * Unless a test changes the screen, it is 720x1280 with its centre at (360, 640), and the expected
 * columns and rows follow from that.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <string>

#include "UiTest.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FontLibrary.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderSystem.h"

namespace pel::test {
namespace {

constexpr Color kRed{1, 0, 0, 1};

// Near-black counts as empty: each channel must stay below 0.05, at most 12 of 255, and alpha is
// not looked at. What a test draws has to be brighter than that to be found.
bool IsBackground(Color c) { return c.r < 0.05f && c.g < 0.05f && c.b < 0.05f; }

// Gives each test a fresh canvas and a way to place elements on it.
class CanvasGraphics : public UiTest {
 protected:
  // The base set-up has to run first, because the canvas is created in the runtime.
  void SetUp() override {
    UiTest::SetUp();
    canvas_ = rt().CreateObject("Canvas");
    canvas_->AddComponent<Canvas>();
  }
  // An element of the given size centred on the canvas.
  GameObject* Element(const char* name, Vec2 size, Vec2 offset = {}) {
    GameObject* o = rt().CreateObject(name, &canvas_->transform());
    auto* r = o->AddComponent<RectTransform>();
    // Anchors and pivot keep their defaults in the middle of the parent. With both anchors at one
    // point sizeDelta is the full size, and the offset is measured from the canvas centre.
    r->sizeDelta = size;
    r->anchoredPosition = offset;
    return o;
  }
  // Parent of the elements made by Element(). The runtime created it, so the fixture holds a plain
  // pointer and does not delete it.
  GameObject* canvas_ = nullptr;
};

// One fill setting and the span of columns it should leave visible. An empty fill uses 0 and 0, a
// span that no column can lie inside.
struct FillCase {
  const char* name;
  float amount;
  Image::FillOrigin origin;
  float shownFrom, shownTo;  // screen columns that show the image
  // Makes a failing case print its name instead of the raw bytes of the struct.
  friend void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }
};

class ImageFill : public CanvasGraphics, public ::testing::WithParamInterface<FillCase> {};

// A 400x100 bar centred on a 720x1280 screen spans columns 160 to 560.
TEST_P(ImageFill, ShowsItsShareOfTheWidthFromTheFillOrigin) {
  auto* image = Element("Bar", {400, 100})->AddComponent<Image>();
  image->color = kRed;
  image->fillOrigin = GetParam().origin;
  image->SetFillAmount(GetParam().amount);
  const Surface& s = Picture();
  ASSERT_EQ(s.width(), 720);
  // Samples every fifth column, from ten pixels left of the bar to just past its right end, along
  // row 640, the bar's middle.
  for (int x = 150; x < 570; x += 5) {
    float centre = x + 0.5f;
    // A column at an edge may be partly covered, so those within 1.5 pixels of either end are left
    // undecided.
    if (std::fabs(centre - GetParam().shownFrom) < 1.5f || std::fabs(centre - GetParam().shownTo) < 1.5f) continue;
    bool shown = centre > GetParam().shownFrom && centre < GetParam().shownTo;
    Color c = s.GetPixel(x, 640);
    EXPECT_EQ(!IsBackground(c), shown) << "column " << x;
    if (shown) {
      EXPECT_NEAR(c.r, 1, 0.02f) << "column " << x;
    }
  }
  // Nothing above or below the bar.
  EXPECT_TRUE(IsBackground(s.GetPixel(360, 580)));
  // The bar is 100 high and covers rows 590 to 690; both samples lie ten rows outside.
  EXPECT_TRUE(IsBackground(s.GetPixel(360, 700)));
}

// The fill is a share of the 400 columns counted from its origin: a quarter from the right keeps
// 100 of them, 560 - 100 = 460 onwards. An amount of 3 is treated as 1 and shows the same as the
// full bar.
INSTANTIATE_TEST_SUITE_P(Image, ImageFill,
                         ::testing::Values(FillCase{"Full", 1, Image::FillOrigin::Left, 160, 560},
                                           FillCase{"HalfFromTheLeft", 0.5f, Image::FillOrigin::Left, 160, 360},
                                           FillCase{"QuarterFromTheRight", 0.25f, Image::FillOrigin::Right, 460, 560},
                                           FillCase{"Empty", 0, Image::FillOrigin::Left, 0, 0},
                                           FillCase{"ClampedAboveOne", 3, Image::FillOrigin::Left, 160, 560}),
                         [](const auto& p) { return std::string(p.param.name); });

// The fill is done by clipping: the image stays one draw command and its right clip edge moves, to
// 520, 400 and 280 for the three amounts.
TEST_F(CanvasGraphics, ADrainingFillMovesItsEdgeFrameByFrame) {
  auto* image = Element("Bar", {400, 100})->AddComponent<Image>();
  image->color = kRed;
  float lastEdge = 1e9f;
  for (float amount : {0.9f, 0.6f, 0.3f}) {
    image->SetFillAmount(amount);
    // Drawing builds the command list, so this has to come between setting the amount and reading
    // the list.
    Picture();
    const UiDrawList& list = UiRenderSystem::Get().lastDrawList();
    ASSERT_EQ(list.commands.size(), 1u);
    float edge = list.commands[0].clipX1;
    EXPECT_NEAR(edge, 160 + 400 * amount, 0.01f);
    EXPECT_LT(edge, lastEdge);
    lastEdge = edge;
  }
  // A fill edge inside a pixel gives that pixel its covered share.
  image->SetFillAmount(0.50125f);  // edge at 360.5
  // 160 + 400 * 0.50125 is 360.5, so the bar covers the left half of pixel 360. Multiplying red by
  // alpha finds that half whether it was stored in the colour or in the alpha.
  Color edgePixel = Picture().GetPixel(360, 640);
  EXPECT_NEAR(edgePixel.r * edgePixel.a, 0.5f, 0.1f);
}

TEST_F(CanvasGraphics, ChineseTextRendersGlyphsHeadless) {
  GameObject* o = Element("Title", {600, 200});
  auto* text = o->AddComponent<Text>();
  text->text = "你好世界";
  text->fontSize = 60;
  const Surface& s = Picture();
  // Four characters of a 60-pixel CJK face in a 600x200 box centred on the screen.
  int lit = 0, minX = 720, maxX = -1;
  // These ranges are exactly the element's box. If nothing is lit, minX stays 720 and maxX -1, and
  // the width check below fails as it should.
  for (int y = 540; y < 740; ++y)
    for (int x = 60; x < 660; ++x)
      if (!IsBackground(s.GetPixel(x, y))) {
        ++lit;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  EXPECT_GT(lit, 2000) << "glyph strokes cover a good share of the text's box";
  EXPECT_GT(maxX - minX, 200) << "four glyphs side by side";
  EXPECT_NEAR((minX + maxX) / 2.0, 360, 8) << "centred";
  // Outside the box nothing is drawn.
  EXPECT_TRUE(IsBackground(s.GetPixel(360, 300)));

  FontLibrary& fonts = FontLibrary::Get();
  // The result is an index into the faces: 0 is the main one, which has the Latin letter, and 1
  // the fallback.
  EXPECT_EQ(fonts.FaceFor(U'你', false, 60), 1) << "Chinese comes from the fallback face";
  EXPECT_EQ(fonts.FaceFor(U'A', false, 60), 0);
  // Real glyphs, not one placeholder box for every character.
  TextStyle style;
  style.pixelSize = 60;
  // A face without these characters would draw the same substitute for both, so two different
  // coverage bitmaps show that each has its own glyph.
  auto ni = fonts.Render("你", style), hao = fonts.Render("好", style);
  ASSERT_FALSE(ni->empty());
  ASSERT_FALSE(hao->empty());
  EXPECT_NE(ni->alpha, hao->alpha);
}

// Rich text draws its colour mark-up: the tags take no room and each span shows in its colour,
// in reading order; without richText (or with a tag that is not one) the mark-up is plain text.
TEST_F(CanvasGraphics, RichTextDrawsColourMarkupInsteadOfShowingIt) {
  // Two proper colour tags, one by name and one by hex value, and a misspelt third that has to
  // survive as ordinary text.
  const std::string marked = "<color=red>RRRR</color> and <color=#00ff00>GGGG</color> <colour=x>";
  auto* text = Element("Line", {700, 100})->AddComponent<Text>();
  text->text = marked;
  text->fontSize = 40;
  text->richText = true;
  text->color = {1, 1, 1, 1};
  text->alignment = TextAlignment::MiddleLeft;
  UiSpace space;
  // Layout needs the resolved space, so the rectangle is resolved first and the test stops if that
  // fails.
  ASSERT_TRUE(text->GetComponent<RectTransform>()->Resolve(space));
  TextStyle style;
  // The reference text is rendered at the size the layout really used, so the two widths can be
  // compared exactly.
  style.pixelSize = text->Layout(space)->pixelSize;
  EXPECT_EQ(text->Layout(space)->width, FontLibrary::Get().Render("RRRR and GGGG <colour=x>", style)->width)
      << "the tags are not drawn; what is not a tag is";

  const Surface& s = Picture();
  int firstRed = 720, lastRed = -1, firstGreen = 720, white = 0;
  for (int y = 600; y < 680; ++y)
    for (int x = 0; x < 720; ++x) {
      const Color c = s.GetPixel(x, y);
      // Glyph edges blend with the dark ground, so only clearly coloured pixels are sorted into
      // red, green or white, and dim ones fall into none of the three.
      if (c.r > 0.6f && c.g < 0.45f && c.b < 0.45f) {
        firstRed = std::min(firstRed, x);
        lastRed = std::max(lastRed, x);
      } else if (c.g > 0.6f && c.r < 0.35f && c.b < 0.35f) {
        firstGreen = std::min(firstGreen, x);
      } else if (c.r > 0.8f && c.g > 0.8f && c.b > 0.8f) {
        ++white;
      }
    }
  ASSERT_GE(lastRed, 0) << "the red span is drawn in red";
  ASSERT_LT(firstGreen, 720) << "the green span is drawn in green";
  // The whole red span must end before the green one starts, which also rules out a colour running
  // on past its closing tag.
  EXPECT_LT(lastRed, firstGreen) << "red first, then green, as written";
  EXPECT_GT(white, 50) << "the rest in the label's own colour";

  // The same string is laid out again in the same space; the tags now take up room, so the line
  // must be wider than before.
  text->richText = false;
  Frames(1);
  EXPECT_GT(text->Layout(space)->width, FontLibrary::Get().Render("RRRR and GGGG <colour=x>", style)->width)
      << "plain text shows the mark-up";
}

// The nine characters after the last space need about 360 pixels at size 40, more than the box's
// 300. Breaking at spaces alone would not fit them, so the line has to break between Chinese
// characters as well.
TEST_F(CanvasGraphics, MixedLatinAndChineseWrapsInsideItsBox) {
  auto* text = Element("Line", {300, 400})->AddComponent<Text>();
  text->text = "Level 12 第十二关，画一个圆";
  text->fontSize = 40;
  UiSpace space;
  ASSERT_TRUE(text->GetComponent<RectTransform>()->Resolve(space));
  auto bmp = text->Layout(space);
  ASSERT_FALSE(bmp->empty());
  EXPECT_GE(bmp->lineCount, 2);
  EXPECT_LE(bmp->width, 300);
}

TEST_F(CanvasGraphics, TheCanvasScalesWithTheScreen) {
  // A 1440x2560 screen doubles the reference size: every element is twice as big.
  Screen::SetSize(1440, 2560);
  // The canvas existed before the screen changed, so its scale must follow the new size. At a
  // factor of 2 the offset of 100 becomes 200 pixels from the centre at 720.
  auto* r = Element("Box", {100, 50}, {100, 0})->GetComponent<RectTransform>();
  Rect sr = r->ScreenRect();
  EXPECT_FLOAT_EQ(sr.width, 200);
  EXPECT_FLOAT_EQ(sr.height, 100);
  EXPECT_FLOAT_EQ(sr.center().x, 720 + 200);
  EXPECT_FLOAT_EQ(sr.center().y, 1280);
  // Width asks for a factor of 2 and height for 1. Halfway between them is their geometric mean,
  // the square root of 2, and not the average of 1.5.
  EXPECT_FLOAT_EQ(Canvas::ScaleFor({720, 1280}, 0.5f, 1440, 1280), std::sqrt(2.f));
}

struct LayoutCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, position, size;
  Rect expected;  // in the parent's space, y up
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

// Needs no canvas or runtime: the placement depends only on the element's own fields and the
// parent's rectangle.
class RectLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RectLayout, PlacesTheElementInItsParent) {
  RectTransform r;
  r.anchorMin = GetParam().anchorMin;
  r.anchorMax = GetParam().anchorMax;
  r.pivot = GetParam().pivot;
  r.anchoredPosition = GetParam().position;
  r.sizeDelta = GetParam().size;
  EXPECT_EQ(r.RectIn({0, 0, 720, 1280}), GetParam().expected);
}

// With anchors at one point, the pivot lands on anchor plus position: for the top left corner that
// is (20, 1280 - 30 = 1250), and the box hangs 50 below it, at y = 1200. With anchors apart,
// sizeDelta is added to the distance between them: 720 - 40 = 680 wide, which leaves a margin of
// 20 on each side. The bottom strip does both, stretching across and keeping a fixed height of
// 200.
INSTANTIATE_TEST_SUITE_P(
    RectTransform, RectLayout,
    ::testing::Values(
        LayoutCase{"CentredBox", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {310, 615, 100, 50}},
        LayoutCase{"TopLeftCorner", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {100, 50}, {20, 1200, 100, 50}},
        LayoutCase{"StretchedWithMargins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 680, 1240}},
        LayoutCase{"BottomStrip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {0, 200}, {0, 40, 720, 200}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace pel::test
