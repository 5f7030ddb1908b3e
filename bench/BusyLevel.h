#pragma once
// What the busy-frame benchmarks share (bench/frame_bench.cpp and the plain program of
// bench/web/busy_frame.cpp, which times the same frame in a browser): a window that takes every
// frame and copies none, the finger's samples of the outline being drawn and of the squares
// that pile up, and the scripted drawing of an outline through the real frame loop.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/WindowBackend.h"

namespace bench {

constexpr double kDt = 1.0 / 60.0;

// Stands for a window that keeps its own copy of the picture: takes every frame, copies none.
class FrameSink final : public pel::WindowBackend {
 public:
  bool Open(int w, int h, const std::string&) override {
    w_ = w, h_ = h;
    return true;
  }
  void Close() override {}
  bool isOpen() const override { return true; }
  bool wantsFrames() const override { return true; }
  void Present(const pel::Surface&) override { ++presents_; }
  void PresentChanged(const pel::Surface&, const std::vector<pel::RowSpan>&) override { ++presents_; }
  void Resize(int w, int h) override { w_ = w, h_ = h; }
  int width() const override { return w_; }
  int height() const override { return h_; }
  long long presentCount() const override { return presents_; }
  const std::string& lastError() const override { return error_; }

 private:
  int w_ = 0, h_ = 0;
  long long presents_ = 0;
  std::string error_;
};

inline pel::Vec2 Screen(pel::Vec2 world) { return pel::Camera::main()->WorldToScreenPoint(world); }

// The outline being drawn: a circle of radius 0.9 that widens into a spiral past its first
// kDrawnSamples samples (one sample per frame of a busy frame, each far enough from the last to
// be kept).
constexpr int kDrawnSamples = 20;
inline pel::Vec2 SpiralSample(int i) {
  const float a = 2 * pel::kPi * static_cast<float>(i) / 40;
  const float r = 0.9f + 0.012f * static_cast<float>(std::max(0, i - kDrawnSamples));
  return {r * std::cos(a), 4.0f + r * std::sin(a)};
}

// A square outline of 16 finger samples around c.
inline std::vector<pel::Vec2> Square(pel::Vec2 c, float s) {
  std::vector<pel::Vec2> pts;
  const pel::Vec2 k[4] = {{c.x - s / 2, c.y + s / 2},
                          {c.x + s / 2, c.y + s / 2},
                          {c.x + s / 2, c.y - s / 2},
                          {c.x - s / 2, c.y - s / 2}};
  for (int e = 0; e < 4; ++e)
    for (int i = 0; i < 4; ++i) {
      const float t = static_cast<float>(i) / 4;
      pts.push_back({k[e].x + (k[(e + 1) % 4].x - k[e].x) * t, k[e].y + (k[(e + 1) % 4].y - k[e].y) * t});
    }
  return pts;
}

// Presses at the first sample, moves through the rest a frame each, and lets go if asked.
inline void Draw(pel::Runtime& rt, const std::vector<pel::Vec2>& pts, bool release) {
  pel::Input::Press(Screen(pts.front()));
  rt.Frame(kDt);
  for (std::size_t i = 1; i < pts.size(); ++i) {
    pel::Input::Move(Screen(pts[i]));
    rt.Frame(kDt);
  }
  if (release) {
    pel::Input::Release(Screen(pts.back()));
    rt.Frame(kDt);
  }
}

}  // namespace bench
