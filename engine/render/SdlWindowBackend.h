#pragma once
// A resizable SDL window that shows each picture through a streaming texture. The renderer is
// accelerated when the system offers one, else SDL's software renderer. Open initialises
// SDL's video subsystem (and Close quits it again). The texture keeps the last picture: a
// picture with a few changed rows uploads just those rows, and one with none is not presented
// again unless the window needs repainting (uncovered, resized, restored). On the software
// renderer, whose pictures live in the window's own surface, a picture of the window's size
// skips the texture: its changed rows are converted into that surface and only they are sent
// to the display.
#include <string>
#include <vector>

#include "engine/render/WindowBackend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace pel {

class SdlWindowBackend : public WindowBackend {
 public:
  SdlWindowBackend() = default;
  ~SdlWindowBackend() override;
  SdlWindowBackend(const SdlWindowBackend&) = delete;
  SdlWindowBackend& operator=(const SdlWindowBackend&) = delete;

  bool Open(int width, int height, const std::string& title) override;
  void Close() override;
  bool isOpen() const override { return window_ != nullptr; }
  bool wantsFrames() const override { return isOpen(); }
  void Present(const Surface& frame) override;
  void PresentChanged(const Surface& frame, const std::vector<RowSpan>& changed) override;
  // Seconds between refreshes of the display the window is on; 1/60 when it does not say.
  double refreshInterval() const override;
  void Resize(int width, int height) override;
  int width() const override;
  int height() const override;
  long long presentCount() const override { return presents_; }
  const std::string& lastError() const override { return error_; }

  // For the app's event loop (window id, title); null when closed.
  SDL_Window* window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  bool accelerated() const { return accelerated_; }
  const std::string& rendererName() const { return rendererName_; }
  // Rows uploaded to the texture, summed over all presents.
  long long rowsUploaded() const { return rowsUploaded_; }
  // The drawable's pixels after the last Present (straight RGBA, rows top to bottom); for tests.
  bool ReadPixels(std::vector<unsigned char>& rgba, int& width, int& height) const;

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  bool accelerated_ = false;
  bool videoInit_ = false;
  long long presents_ = 0;
  long long rowsUploaded_ = 0;
  bool repaint_ = true;  // the window lost what it showed: present again, changed or not
  bool watching_ = false;
  static int WatchEvents(void* self, SDL_Event* event);
  bool EnsureTexture(const Surface& frame);
  // The software renderer's path for a picture of the window's size (false: not that case):
  // the changed rows (all, with all) written into the window's surface and sent alone.
  bool PresentToWindowSurface(const Surface& frame, const std::vector<RowSpan>& changed, bool all);
  bool textureStale_ = false;  // the window surface was written past the texture
  void Show();
  std::string rendererName_;
  std::string error_;
};

}  // namespace pel
