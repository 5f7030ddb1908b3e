/*
 * Keeps the screen's size and edge insets in process-wide variables and raises a revision number
 * when the size or an effective inset changes.
 */
#include "engine/core/Screen.h"

namespace pel {
namespace {
int g_width = 720, g_height = 1280, g_revision = 0, g_insetTop = 0, g_insetBottom = 0, g_reservedTop = 0,
    g_reservedBottom = 0;
}
int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
int Screen::revision() { return g_revision; }
// The larger value wins, they are not added: platform 50 with 90 reserved gives 90.
int Screen::insetTop() { return g_insetTop > g_reservedTop ? g_insetTop : g_reservedTop; }
int Screen::insetBottom() { return g_insetBottom > g_reservedBottom ? g_insetBottom : g_reservedBottom; }
int Screen::reservedTop() { return g_reservedTop; }
int Screen::reservedBottom() { return g_reservedBottom; }
void Screen::SetReservedInsets(int top, int bottom) {
  top = top > 0 ? top : 0;
  bottom = bottom > 0 ? bottom : 0;
  if (top == g_reservedTop && bottom == g_reservedBottom) return;
  const int oldTop = insetTop(), oldBottom = insetBottom();
  g_reservedTop = top;
  g_reservedBottom = bottom;
  if (insetTop() != oldTop || insetBottom() != oldBottom) ++g_revision;
}
void Screen::SetInsets(int top, int bottom) {
  top = top > 0 ? top : 0;
  bottom = bottom > 0 ? bottom : 0;
  if (top == g_insetTop && bottom == g_insetBottom) return;
  // Read before the stores below, because the effective insets decide: with 90 reserved at the
  // top, a banner going from 0 to 50 leaves 90, so the revision stays.
  const int oldTop = insetTop(), oldBottom = insetBottom();
  g_insetTop = top;
  g_insetBottom = bottom;
  if (insetTop() != oldTop || insetBottom() != oldBottom) ++g_revision;
}
void Screen::SetSize(int w, int h) {
  if (w == g_width && h == g_height) return;
  // Anything below 1 is stored as 1, so neither dimension is ever zero or negative.
  g_width = w > 0 ? w : 1;
  g_height = h > 0 ? h : 1;
  ++g_revision;
}
}  // namespace pel
