/*
 * Stands in for a window: Present counts and keeps nothing until Open succeeds, while Resize works
 * in either state and raises sizes below 1 instead of refusing them.
 */
#include "engine/render/HeadlessWindowBackend.h"

#include <algorithm>

namespace pel {

bool HeadlessWindowBackend::Open(int width, int height, const std::string&) {
  if (width <= 0 || height <= 0) {
    // A refused size leaves the stored size and open state untouched.
    error_ = "the size must be positive, got " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  width_ = width;
  height_ = height;
  open_ = true;
  error_.clear();
  return true;
}

void HeadlessWindowBackend::Present(const Surface& frame) {
  if (!open_) return;
  ++presents_;
  if (keepFrames_) last_ = frame;
}

void HeadlessWindowBackend::Resize(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}

}  // namespace pel
