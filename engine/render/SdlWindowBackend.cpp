#include "engine/render/SdlWindowBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "engine/render/Surface.h"

namespace pel {
namespace {

// The renderer draws through OpenGL on a CPU rasteriser (llvmpipe, softpipe, swrast): no GPU.
bool OnSoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  if (!SDL_GL_GetCurrentContext()) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  std::string r(reinterpret_cast<const char*>(name));
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* cpu : {"llvmpipe", "softpipe", "software rasterizer", "swrast"})
    if (r.find(cpu) != std::string::npos) return true;
  return false;
}

// False when the machine plainly has no graphics device (Linux without /dev/dri or an NVIDIA
// device node): an accelerated renderer would only be a CPU rasteriser, whose driver starts a
// dozen threads that stay after it is closed. A render driver asked for by name is left to SDL.
bool MayHaveGpu() {
#if defined(__linux__)
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (asked && *asked) return true;
  std::error_code ec;
  return std::filesystem::exists("/dev/dri", ec) || std::filesystem::exists("/dev/nvidia0", ec);
#else
  return true;
#endif
}

}  // namespace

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
  // SDL's software renderer draws onto the window's surface, which SDL would otherwise back with
  // an accelerated renderer of its own: on a machine without a GPU, a CPU GL driver and its
  // threads.
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (asked && std::string_view(asked) == "software") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (MayHaveGpu()) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ && OnSoftwareGl(renderer_)) {
    // A GL driver that rasterises on the CPU costs a dozen threads and more time per frame than
    // the whole picture; SDL's own software path shows the picture with one copy.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (!renderer_) {
    // The software renderer straight onto the window's own surface, not through yet another
    // renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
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
  SDL_AddEventWatch(&SdlWindowBackend::WatchEvents, this);
  watching_ = true;
  repaint_ = true;
  error_.clear();
  return true;
}

void SdlWindowBackend::Close() {
  if (watching_) SDL_DelEventWatch(&SdlWindowBackend::WatchEvents, this);
  watching_ = false;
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

bool SdlWindowBackend::EnsureTexture(const Surface& frame) {
  if (texture_ && textureWidth_ == frame.width() && textureHeight_ == frame.height() && !textureStale_) return true;
  if (texture_ && textureWidth_ == frame.width() && textureHeight_ == frame.height()) {
    // Pictures went to the window's surface meanwhile: the texture holds an older one.
    textureStale_ = false;
    return false;
  }
  textureStale_ = false;
  if (texture_) SDL_DestroyTexture(texture_);
  // Bytes R, G, B, A in memory, as the surface stores them.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frame.width(),
                               frame.height());
  if (!texture_) {
    error_ = std::string("the frame texture could not be created: ") + SDL_GetError();
    textureWidth_ = textureHeight_ = 0;
    return false;
  }
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  textureWidth_ = frame.width();
  textureHeight_ = frame.height();
  return false;  // a new texture holds nothing yet
}

void SdlWindowBackend::Show() {
  // Letterboxed into the drawable with the picture's shape kept.
  int ow = width(), oh = height();
  if (ow > 0 && oh > 0) {
    double k = std::min(static_cast<double>(ow) / textureWidth_, static_cast<double>(oh) / textureHeight_);
    int dw = std::max(1, static_cast<int>(textureWidth_ * k + 0.5)),
        dh = std::max(1, static_cast<int>(textureHeight_ * k + 0.5));
    SDL_Rect dst{(ow - dw) / 2, (oh - dh) / 2, dw, dh};
    // The picture copied over the whole drawable (no blending) leaves nothing of a clear to see:
    // only bars around a picture of another shape need one, and a clear of the whole window is
    // a fill of every pixel each frame.
    if (dw != ow || dh != oh) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  } else {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderPresent(renderer_);
  repaint_ = false;
  ++presents_;
}

bool SdlWindowBackend::PresentToWindowSurface(const Surface& frame, const std::vector<RowSpan>& changed, bool all) {
  if (accelerated_ || !window_) return false;
  SDL_Surface* ws = SDL_GetWindowSurface(window_);
  if (!ws || !ws->pixels || ws->w != frame.width() || ws->h != frame.height()) return false;
  if (SDL_MUSTLOCK(ws) && SDL_LockSurface(ws) != 0) return false;
  std::vector<SDL_Rect> rects;
  const int w = frame.width(), h = frame.height();
  auto put = [&](int from, int to) {
    if (to <= from) return;
    // Bytes R, G, B, A (the surface's) into the window's format; opaque pictures, as the
    // texture's copy without blending shows them.
    SDL_ConvertPixels(w, to - from, SDL_PIXELFORMAT_RGBA32, frame.data() + static_cast<std::size_t>(from) * w, w * 4,
                      ws->format->format, static_cast<char*>(ws->pixels) + static_cast<std::size_t>(from) * ws->pitch,
                      ws->pitch);
    rects.push_back({0, from, w, to - from});
    rowsUploaded_ += to - from;
  };
  if (all) {
    put(0, h);
  } else {
    for (const RowSpan& r : changed) {
      const int from = std::clamp(r.from, 0, h), to = std::clamp(r.to, from, h);
      put(from, to);
    }
  }
  if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
  if (!rects.empty() && SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) != 0)
    return false;
  textureStale_ = true;
  repaint_ = false;
  ++presents_;
  return true;
}

void SdlWindowBackend::Present(const Surface& frame) {
  if (!renderer_ || frame.width() <= 0 || frame.height() <= 0) return;
  if (PresentToWindowSurface(frame, {}, true)) return;
  EnsureTexture(frame);
  if (!texture_) return;
  SDL_UpdateTexture(texture_, nullptr, frame.data(), frame.width() * 4);
  rowsUploaded_ += frame.height();
  Show();
}

void SdlWindowBackend::PresentChanged(const Surface& frame, const std::vector<RowSpan>& changed) {
  if (!renderer_ || frame.width() <= 0 || frame.height() <= 0) return;
  if (changed.empty() && !repaint_ && presents_ > 0) return;  // the window shows this picture already
  if (PresentToWindowSurface(frame, changed, repaint_ || presents_ == 0)) return;
  if (!EnsureTexture(frame)) {
    Present(frame);
    return;
  }
  if (changed.empty() && !repaint_) return;  // the window shows this picture already
  for (const RowSpan& r : changed) {
    const int from = std::clamp(r.from, 0, frame.height()), to = std::clamp(r.to, from, frame.height());
    if (to == from) continue;
    SDL_Rect rows{0, from, frame.width(), to - from};
    SDL_UpdateTexture(texture_, &rows, frame.data() + static_cast<std::size_t>(from) * frame.width(),
                      frame.width() * 4);
    rowsUploaded_ += to - from;
  }
  Show();
}

int SdlWindowBackend::WatchEvents(void* self, SDL_Event* event) {
  auto* me = static_cast<SdlWindowBackend*>(self);
  if (event->type == SDL_WINDOWEVENT && me->window_ && event->window.windowID == SDL_GetWindowID(me->window_)) {
    switch (event->window.event) {
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_MAXIMIZED: me->repaint_ = true; break;
      default: break;
    }
  }
  return 1;
}

double SdlWindowBackend::refreshInterval() const {
  SDL_DisplayMode mode{};
  const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : -1;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    return 1.0 / mode.refresh_rate;
  return 1.0 / 60.0;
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
