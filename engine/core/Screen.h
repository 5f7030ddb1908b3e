#pragma once
// Size of the game's screen in pixels (the window's drawable size, or --size headless).
namespace pel {

class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int width, int height);
  // Reports size changes to the frame's renderers and canvases.
  static int revision();
};

}  // namespace pel
