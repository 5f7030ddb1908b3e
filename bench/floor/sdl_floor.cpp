// The floor of the window benchmark (bench/window-cpu): the least a program can do to show a
// still picture in an SDL2 window at 60 Hz, the way the game shows its pictures without a
// graphics device. It opens a window, makes one picture (a vertical gradient) into a streaming
// texture, and then each frame polls events, copies the texture to the window and presents,
// sleeping to the next 1/60 s. It runs until it is closed or killed, or for --seconds S.
//
//   pel_sdl_floor [--size WxH] [--seconds S]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  int width = 530, height = 942;
  double seconds = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--size") && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2) continue;
    if (!std::strcmp(argv[i], "--seconds")) {
      seconds = std::atof(argv[i + 1]);
      continue;
    }
    std::fprintf(stderr, "usage: pel_sdl_floor [--size WxH] [--seconds S]\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "pel_sdl_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_RESIZABLE);
  // SDL's software renderer onto the window's own surface, as the game shows its pictures on a
  // machine without a graphics device (Xvfb): a CPU GL driver would cost more than the game.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                                      width, height)
                                  : nullptr;
  if (!texture) {
    std::fprintf(stderr, "pel_sdl_floor: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t g = static_cast<std::uint32_t>(255 * y / height);
      picture[static_cast<std::size_t>(y) * width + x] = 0xff000000u | (g << 16) | (200u << 8) | (255u - g);
    }
  SDL_UpdateTexture(texture, nullptr, picture.data(), width * 4);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto next = start;
  for (bool running = true; running;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    next += std::chrono::microseconds(16667);
    const auto now = Clock::now();
    if (next > now) std::this_thread::sleep_for(next - now);
    else next = now;
    if (seconds > 0 && now - start >= std::chrono::duration<double>(seconds)) running = false;
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
