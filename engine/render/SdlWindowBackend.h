#pragma once
// A resizable SDL window that shows each picture through a streaming texture. The renderer is
// accelerated when the system offers one, else SDL's software renderer. Open initialises
// SDL's video subsystem (and Close quits it again).
#include <string>
#include <vector>

#include "engine/render/WindowBackend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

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
  std::string rendererName_;
  std::string error_;
};

}  // namespace pel
