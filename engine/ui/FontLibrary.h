#pragma once
// Fonts and text rasterisation through SDL_ttf. Latin text uses DejaVu Sans (regular or bold);
// any character the primary face lacks (Chinese, Japanese, Korean) comes from WenQuanYi Micro
// Hei, so mixed lines render in one pass. A font file in resources/Fonts (DejaVuSans.ttf,
// DejaVuSans-Bold.ttf, wqy-microhei.ttc) is used before the system's copy. A runtime service:
// fonts stay open for the runtime's life, one TTF_Font per face and pixel size.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/ui/TextBitmap.h"

namespace pel {

struct TextStyle {
  int pixelSize = 28;
  bool bold = false;
  float lineSpacing = 1;  // multiple of the font's line height
  int wrapWidth = 0;      // pixels; 0 or less: lines break only at '\n'
  int align = 0;          // lines inside the block: 0 left, 1 centre, 2 right
};

class FontLibrary : public RuntimeService {
 public:
  FontLibrary();
  ~FontLibrary() override;
  // The live runtime's library; made on first use.
  static FontLibrary& Get();

  // Lays out UTF-8 text (invalid bytes show as U+FFFD) and draws it into a coverage mask.
  // Empty text, or no usable font, gives an empty bitmap; a missing font is logged once.
  std::shared_ptr<const TextBitmap> Render(std::string_view utf8, const TextStyle& style);
  // Render's layout, unwrapped (lines break only at '\n'), split by class: classes gives each code
  // point of utf8 a class from 0 to classCount - 1 (missing ones are 0), and mask k holds only the
  // glyphs of class k, where the whole text puts them. Every mask has the whole text's size.
  std::vector<std::shared_ptr<const TextBitmap>> RenderClasses(std::string_view utf8, const std::vector<int>& classes,
                                                               int classCount, const TextStyle& style);
  // True when the primary face opened.
  bool available();
  // Which face draws a code point: 0 the primary face, 1 the CJK fallback.
  int FaceFor(char32_t codepoint, bool bold, int pixelSize);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pel
