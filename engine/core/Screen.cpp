#include "engine/core/Screen.h"

namespace pel {
namespace {
int g_width = 720, g_height = 1280, g_revision = 0;
}
int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
int Screen::revision() { return g_revision; }
void Screen::SetSize(int w, int h) {
  if (w == g_width && h == g_height) return;
  g_width = w > 0 ? w : 1;
  g_height = h > 0 ? h : 1;
  ++g_revision;
}
}  // namespace pel
