#pragma once
// Where finished pictures go: a window on screen (SdlWindowBackend) or nowhere
// (HeadlessWindowBackend). The app owns the event loop and the back end's lifetime; the render
// system presents each picture to the back end set with RenderSystem::SetBackend.
#include <string>
#include <vector>

namespace pel {

class Surface;

// Rows [from, to) of a picture.
struct RowSpan {
  int from = 0, to = 0;
  bool operator==(const RowSpan&) const = default;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // Opens with a drawable size in pixels; false (with lastError()) when it cannot.
  virtual bool Open(int width, int height, const std::string& title) = 0;
  virtual void Close() = 0;
  virtual bool isOpen() const = 0;
  // True when every frame should be rasterised for this back end.
  virtual bool wantsFrames() const = 0;
  // Shows a picture; a picture of another size than the drawable area is scaled to fit.
  virtual void Present(const Surface& frame) = 0;
  // Shows a picture that differs from the last one presented only in the changed rows (none:
  // the same picture). A back end that keeps the last picture updates just those rows; this
  // default presents the whole picture when anything changed.
  virtual void PresentChanged(const Surface& frame, const std::vector<RowSpan>& changed) {
    if (!changed.empty()) Present(frame);
  }
  // Seconds between the display's refreshes, what the app paces window frames to; 0 for a
  // back end without a display.
  virtual double refreshInterval() const { return 0; }
  // Asks for a new drawable size (the app also reports user resizes through Screen::SetSize).
  virtual void Resize(int width, int height) = 0;
  // The drawable size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual long long presentCount() const = 0;
  virtual const std::string& lastError() const = 0;
};

}  // namespace pel
