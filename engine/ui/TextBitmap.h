#pragma once
// A block of laid-out text as an 8-bit coverage mask (0 none, 255 full), ready to be drawn in
// any colour. Immutable once made, so texts and draw lists can share it.
#include <cstdint>
#include <memory>
#include <vector>

namespace pel {

class Texture;

struct TextBitmap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;  // width * height, rows top to bottom
  int lineCount = 0;
  int pixelSize = 0;  // the font size it was made at, in pixels
  std::uint8_t At(int x, int y) const { return alpha[static_cast<std::size_t>(y) * width + x]; }
  bool empty() const { return width <= 0 || height <= 0; }
  // White texture with this coverage as alpha, made the first time the text is drawn scaled.
  mutable std::shared_ptr<Texture> texture;
};

}  // namespace pel
