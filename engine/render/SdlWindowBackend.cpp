#include "engine/render/SdlWindowBackend.h"

#include <SDL.h>

#include <algorithm>

#include "engine/render/Surface.h"

namespace pel {

SdlWindowBackend::~SdlWindowBackend() { Close(); }

bool SdlWindowBackend::Open(int width, int height, const std::string& title) {
  if (window_) Close();
  if (width <= 0 || height <= 0) {
    error_ = "the size must be positive, got " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("video could not be started: ") + SDL_GetError();
    return false;
  }
  videoInit_ = true;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error_ = std::string("the window could not be created: ") + SDL_GetError();
    Close();
    return false;
  }
  // Scaling the finished picture is all the GPU does here; linear filtering keeps it smooth.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error_ = std::string("no renderer for the window: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    accelerated_ = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    rendererName_ = info.name ? info.name : "";
  }
  error_.clear();
  return true;
}

void SdlWindowBackend::Close() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  textureWidth_ = textureHeight_ = 0;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoInit_ = false;
}

void SdlWindowBackend::Present(const Surface& frame) {
  if (!renderer_ || frame.width() <= 0 || frame.height() <= 0) return;
  if (!texture_ || textureWidth_ != frame.width() || textureHeight_ != frame.height()) {
    if (texture_) SDL_DestroyTexture(texture_);
    // Bytes R, G, B, A in memory, as the surface stores them.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame.width(),
                                 frame.height());
    if (!texture_) {
      error_ = std::string("the frame texture could not be created: ") + SDL_GetError();
      textureWidth_ = textureHeight_ = 0;
      return;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    textureWidth_ = frame.width();
    textureHeight_ = frame.height();
  }
  SDL_UpdateTexture(texture_, nullptr, frame.data(), frame.width() * 4);
  // Letterboxed into the drawable with the picture's shape kept.
  int ow = width(), oh = height();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (ow > 0 && oh > 0) {
    double k = std::min(static_cast<double>(ow) / frame.width(), static_cast<double>(oh) / frame.height());
    int dw = std::max(1, static_cast<int>(frame.width() * k + 0.5)), dh = std::max(1, static_cast<int>(frame.height() * k + 0.5));
    SDL_Rect dst{(ow - dw) / 2, (oh - dh) / 2, dw, dh};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  }
  SDL_RenderPresent(renderer_);
  ++presents_;
}

void SdlWindowBackend::Resize(int width, int height) {
  if (window_ && width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
}

int SdlWindowBackend::width() const {
  int w = 0, h = 0;
  if (renderer_ && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0) return w;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int SdlWindowBackend::height() const {
  int w = 0, h = 0;
  if (renderer_ && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0) return h;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return h;
}

bool SdlWindowBackend::ReadPixels(std::vector<unsigned char>& rgba, int& width, int& height) const {
  width = height = 0;
  if (!renderer_) return false;
  int w = this->width(), h = this->height();
  if (w <= 0 || h <= 0) return false;
  rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) != 0) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace pel
