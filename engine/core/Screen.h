#pragma once
// Size of the game's screen in pixels (the window's drawable size, or --size headless).
namespace pel {

class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int width, int height);
  // Reports size and inset changes to the frame's renderers and canvases.
  static int revision();
  // Pixels along the top and bottom edges that the platform covers (an ad banner): canvases
  // lay their UI out clear of them unless they ignore insets. Both 0 at every Runtime start.
  // Each is the larger of the platform's inset and the reserved one.
  static int insetTop();
  static int insetBottom();
  static void SetInsets(int top, int bottom);
  // Rows the game keeps free ahead of a banner it expects, so nothing moves when it arrives.
  // Both 0 at every Runtime start.
  static void SetReservedInsets(int top, int bottom);
  static int reservedTop();
  static int reservedBottom();
};

}  // namespace pel
