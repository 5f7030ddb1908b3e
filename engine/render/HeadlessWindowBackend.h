#pragma once
// A back end without a window: it remembers the size and counts presented pictures. It does
// not ask for frames, so headless runs rasterise only for captures (or when keepFrames is
// set, every frame, keeping a copy of the last one).
#include "engine/render/Surface.h"
#include "engine/render/WindowBackend.h"

namespace pel {

class HeadlessWindowBackend : public WindowBackend {
 public:
  explicit HeadlessWindowBackend(bool keepFrames = false) : keepFrames_(keepFrames) {}

  bool Open(int width, int height, const std::string& title) override;
  void Close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  bool wantsFrames() const override { return open_ && keepFrames_; }
  void Present(const Surface& frame) override;
  // Every rasterised picture counts as presented, changed or not.
  void PresentChanged(const Surface& frame, const std::vector<RowSpan>&) override { Present(frame); }
  void Resize(int width, int height) override;
  int width() const override { return width_; }
  int height() const override { return height_; }
  long long presentCount() const override { return presents_; }
  const std::string& lastError() const override { return error_; }

  // The last presented picture when keepFrames is on.
  const Surface& lastFrame() const { return last_; }

 private:
  bool keepFrames_;
  bool open_ = false;
  int width_ = 0, height_ = 0;
  long long presents_ = 0;
  Surface last_;
  std::string error_;
};

}  // namespace pel
