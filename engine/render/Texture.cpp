/*
 * Turns image files, raw bytes or surfaces into packed premultiplied texels and samples them at
 * texture coordinates. Loads by resource path go through a cache held by the render assets, which
 * remembers failures as null entries too. Sampling first picks a mip level, building the chain
 * from level 0 on demand, then reads that level and may blend in the next smaller one. There are
 * two sampling paths: a floating-point one that gives 0..1 floats, and a fixed-point walk that
 * gives packed texels. Code that writes level 0 must mark the texture dirty afterwards, or stale
 * smaller levels stay in use.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "engine/core/Debug.h"
#include "engine/core/LoadContext.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Surface.h"

namespace pel {
namespace {

inline void Unpack(std::uint32_t p, float out[4]) {
  out[0] = static_cast<float>(p & 0xff);
  out[1] = static_cast<float>((p >> 8) & 0xff);
  out[2] = static_cast<float>((p >> 16) & 0xff);
  out[3] = static_cast<float>(p >> 24);
}

// Brings a texel index into 0..n-1. With n = 4, index -1 becomes 3 when repeating and 0 when
// clamping; index 4 becomes 0 or 3.
inline int WrapIndex(int i, int n, Texture::WrapMode wrap) {
  if (wrap == Texture::WrapMode::Repeat) {
    i %= n;
    // The remainder keeps the sign of i in C++, so a negative one needs one more period added.
    return i < 0 ? i + n : i;
  }
  return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// Finds the texture in the cache or loads it, and sets error whenever it returns null. Without
// RenderAssets nothing is cached and each call reads the file again.
std::shared_ptr<Texture> LoadCached(const std::string& path, std::string& error) {
  RenderAssets* assets = RenderAssets::Get();
  if (assets) {
    auto& map = assets->Map<Texture>();
    if (auto it = map.find(path); it != map.end()) {
      // A null entry records an earlier failure: the caller gets a short message and the disk is
      // not tried again.
      if (!it->second) error = "the image could not be read earlier";
      return it->second;
    }
  }
  std::shared_ptr<Texture> tex;
  auto file = LocateRenderResource(path, ".png");
  if (!file) error = "no such image resource (" + path + ".png)";
  else tex = Texture::LoadFile(*file, &error);
  // Stored even when tex is null, so that a missing or broken image is looked up only once.
  if (assets) assets->Map<Texture>()[path] = tex;
  return tex;
}

}  // namespace

// The zeroed texels are transparent black. Level 0 exists from here on, which lets other methods
// index levels_[0] without a check.
Texture::Texture(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height)) {
  levels_.emplace_back(static_cast<std::size_t>(width_) * height_, 0u);
  levelWidth_.push_back(width_);
  levelHeight_.push_back(height_);
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, const std::uint8_t* rgba, int pitch,
                                             bool premultiplied) {
  auto t = std::make_shared<Texture>(width, height);
  // Null bytes or an empty size give a blank texture, not a null pointer; a size of 0 x 5 yields 1
  // x 5 transparent texels.
  if (!rgba || width <= 0 || height <= 0) return t;
  std::uint32_t* out = t->mutablePixels();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      std::uint32_t r = row[x * 4], g = row[x * 4 + 1], b = row[x * 4 + 2], a = row[x * 4 + 3];
      // Opaque pixels skip the multiplication because it would leave them unchanged.
      if (!premultiplied && a != 255) {
        // Multiplies by alpha / 255, rounded to nearest: 200 at alpha 128 gives (25600 + 127) /
        // 255 = 100. A channel of 255 gives exactly a, so no colour ends up above its alpha.
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      }
      out[static_cast<std::size_t>(y) * width + x] = r | (g << 8) | (b << 16) | (a << 24);
    }
  }
  t->MarkDirty();
  return t;
}

// The packed values are copied with no conversion, so the surface must hold them in the texture's
// own layout, premultiplied and without gaps between rows.
std::shared_ptr<Texture> Texture::FromSurface(const Surface& s) {
  auto t = std::make_shared<Texture>(s.width(), s.height());
  if (s.width() > 0 && s.height() > 0)
    std::copy(s.data(), s.data() + static_cast<std::size_t>(s.width()) * s.height(), t->mutablePixels());
  t->MarkDirty();
  return t;
}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& file, std::string* error) {
  int w = 0, h = 0, n = 0;
  // The final 4 asks for four channels whatever the file holds, which is why the row pitch below
  // is w * 4; n only receives the file's own channel count.
  stbi_uc* data = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!data) {
    if (error)
      *error = "cannot read image '" + file + "': " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown error");
    return nullptr;
  }
  auto t = FromPixels(w, h, data, w * 4, false);
  // FromPixels has copied the texels by now, so the decoder's buffer can go.
  stbi_image_free(data);
  t->path_ = file;
  return t;
}

std::shared_ptr<Texture> Texture::LoadAsset(const std::string& path, LoadContext& ctx) {
  std::string error;
  auto t = LoadCached(path, error);
  if (!t) ctx.Error("texture '" + path + "': " + error);
  return t;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
  std::string error;
  auto t = LoadCached(path, error);
  if (!t) Debug::LogError("[Render] texture '" + path + "': " + error);
  return t;
}

// Rebuilds each smaller level by averaging 2x2 blocks of the one before, halving down to 1x1: 8x2
// gives 4x1, 2x1 and 1x1. It is const but writes the mutable level vectors, so it must not run
// while another thread samples this texture.
void Texture::BuildMips() const {
  // Drops the old smaller levels and keeps level 0, the source of all the others.
  levels_.resize(1);
  levelWidth_.resize(1);
  levelHeight_.resize(1);
  int w = width_, h = height_;
  while (w > 1 || h > 1) {
    int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    const std::vector<std::uint32_t>& src = levels_.back();
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(nw) * nh);
    for (int y = 0; y < nh; ++y) {
      for (int x = 0; x < nw; ++x) {
        // The limit to w - 1 matters once a side has shrunk to 1: both columns are then column 0,
        // and the average runs along the other axis alone.
        int sx0 = std::min(w - 1, x * 2), sx1 = std::min(w - 1, x * 2 + 1);
        int sy0 = std::min(h - 1, y * 2), sy1 = std::min(h - 1, y * 2 + 1);
        std::uint32_t p[4] = {src[sy0 * w + sx0], src[sy0 * w + sx1], src[sy1 * w + sx0], src[sy1 * w + sx1]};
        std::uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
          int shift = c * 8;
          std::uint32_t sum = 0;
          for (auto v : p) sum += (v >> shift) & 0xff;
          // Adding 2 rounds to nearest: 10, 11, 11, 11 sum to 43, and 45 / 4 gives 11. Averaging
          // premultiplied values keeps transparent texels from bleeding their colour into the
          // result.
          out |= ((sum + 2) / 4) << shift;
        }
        dst[static_cast<std::size_t>(y) * nw + x] = out;
      }
    }
    // This may move the elements of levels_, so src must not be used after it.
    levels_.push_back(std::move(dst));
    levelWidth_.push_back(nw);
    levelHeight_.push_back(nh);
    w = nw, h = nh;
  }
  mipsValid_ = true;
}

namespace {

// One bilinear (or nearest) sample of a level, channels 0..255, premultiplied.
[[gnu::always_inline]] inline void SampleLevel(const std::uint32_t* px, int w, int h, float u, float v,
                                               Texture::WrapMode wrap, bool bilinear, float res[4]) {
  // Texel centres lie at half units, so subtracting 0.5 puts texel i's centre at x = i. With w =
  // 4, u = 0.5 gives x = 1.5, halfway between texels 1 and 2.
  float x = u * static_cast<float>(w) - 0.5f, y = v * static_cast<float>(h) - 0.5f;
  if (wrap == Texture::WrapMode::Repeat) {
    // Keep the coordinates small so float precision holds far from the origin.
    x -= std::floor(x / static_cast<float>(w)) * static_cast<float>(w);
    y -= std::floor(y / static_cast<float>(h)) * static_cast<float>(h);
  } else {
    // Beyond one texel outside the image the result is the edge texel anyway; the limit keeps the
    // later conversion to int in range.
    x = std::clamp(x, -1.0f, static_cast<float>(w));
    y = std::clamp(y, -1.0f, static_cast<float>(h));
  }
  if (!bilinear) {
    // Adding 0.5 back rounds to the nearest centre. When repeating, this can reach w, which
    // WrapIndex turns into 0.
    int ix = WrapIndex(static_cast<int>(std::floor(x + 0.5f)), w, wrap);
    int iy = WrapIndex(static_cast<int>(std::floor(y + 0.5f)), h, wrap);
    Unpack(px[static_cast<std::size_t>(iy) * w + ix], res);
    return;
  }
  const float fx = std::floor(x), fy = std::floor(y);
  const float tx = x - fx, ty = y - fy;
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  int x0, x1, y0, y1;
  if (wrap == Texture::WrapMode::Repeat) {
    x0 = WrapIndex(ix, w, wrap), x1 = WrapIndex(ix + 1, w, wrap);
    y0 = WrapIndex(iy, h, wrap), y1 = WrapIndex(iy + 1, h, wrap);
  } else {
    x0 = std::clamp(ix, 0, w - 1), x1 = std::clamp(ix + 1, 0, w - 1);
    y0 = std::clamp(iy, 0, h - 1), y1 = std::clamp(iy + 1, 0, h - 1);
  }
  const std::uint32_t a = px[static_cast<std::size_t>(y0) * w + x0], b = px[static_cast<std::size_t>(y0) * w + x1];
  const std::uint32_t c = px[static_cast<std::size_t>(y1) * w + x0], d = px[static_cast<std::size_t>(y1) * w + x1];
  // Flat areas skip the weighting and return the texel exactly, free of float rounding.
  if (a == b && a == c && a == d) {
    Unpack(a, res);
    return;
  }
  // The four weights sum to 1: tx = 0.25 and ty = 0.5 give 0.375, 0.125, 0.375 and 0.125.
  const float wa = (1 - tx) * (1 - ty), wb = tx * (1 - ty), wc = (1 - tx) * ty, wd = tx * ty;
  for (int k = 0; k < 4; ++k) {
    const int shift = k * 8;
    res[k] = wa * static_cast<float>((a >> shift) & 0xff) + wb * static_cast<float>((b >> shift) & 0xff) +
             wc * static_cast<float>((c >> shift) & 0xff) + wd * static_cast<float>((d >> shift) & 0xff);
  }
}

// a + (b - a) * t / 256 on all four channels at once, rounded; t in 0..256. Rounding the same
// way on every channel keeps premultiplied colour at or below its alpha.
inline std::uint32_t LerpPacked(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
  const std::uint32_t s = 256 - t;
  // Two channels share one word, each in a 16-bit lane. The largest lane value is 255 * 256 + 128
  // = 65408, so nothing carries into its neighbour.
  const std::uint32_t rb = ((a & 0x00ff00ffu) * s + (b & 0x00ff00ffu) * t + 0x00800080u) >> 8;
  // Not shifted back down: green and alpha already sit in the high byte of their lanes, where the
  // mask below picks them up.
  const std::uint32_t ag = ((a >> 8) & 0x00ff00ffu) * s + ((b >> 8) & 0x00ff00ffu) * t + 0x00800080u;
  return (rb & 0x00ff00ffu) | (ag & 0xff00ff00u);
}

// Turns a blend of 0..1 into a weight of 0..256, both ends included: 0.5 gives 128 and 1 gives
// 256, which selects the second texel alone.
inline std::uint32_t Weight256(float f) { return static_cast<std::uint32_t>(static_cast<int>(f * 256.0f + 0.5f)); }

// One level's texel coordinates along a span in 16.16 fixed point: a step is two additions,
// and the floor, the fraction and the wrap are integer operations. Placement as SampleLevel's
// (texel centres at half units), filtering with 8-bit weights.
class LevelWalk {
 public:
  LevelWalk(const std::uint32_t* px, int w, int h, float u0, float v0, float du, float dv, Texture::WrapMode wrap,
            bool bilinear)
      : px_(px), w_(w), h_(h), repeat_(wrap == Texture::WrapMode::Repeat), bilinear_(bilinear) {
    // Axis reads repeat_, so that must be set before these calls. Doubles hold the scaled start
    // and step more finely than the 16 fraction bits need.
    Axis(static_cast<double>(u0) * w - 0.5, static_cast<double>(du) * w, w, x_, dx_, wrapX_);
    Axis(static_cast<double>(v0) * h - 0.5, static_cast<double>(dv) * h, h, y_, dy_, wrapY_);
  }

  // Moves n steps on at once: the fixed-point steps add exactly, so this is where n calls of
  // Next would have left it.
  void Skip(int n) {
    if (n <= 0) return;
    x_ += dx_ * n, y_ += dy_ * n;
    if (repeat_) {
      // The remainder may be negative after a backward step; one added period brings it back into
      // the range the samplers expect.
      x_ %= wrapX_, y_ %= wrapY_;
      if (x_ < 0) x_ += wrapX_;
      if (y_ < 0) y_ += wrapY_;
    }
  }

  // Reads at the current position and then steps, so the first call gives the start point itself.
  [[gnu::always_inline]] std::uint32_t Next() {
    const std::uint32_t texel = bilinear_ ? Bilinear() : Nearest();
    x_ += dx_, y_ += dy_;
    if (repeat_) {
      // A single correction is enough, since the position is below one period and the step is at
      // most one period long.
      x_ = x_ >= wrapX_ ? x_ - wrapX_ : (x_ < 0 ? x_ + wrapX_ : x_);
      y_ = y_ >= wrapY_ ? y_ - wrapY_ : (y_ < 0 ? y_ + wrapY_ : y_);
    }
    return texel;
  }

 private:
  static constexpr double kOne = 65536.0;
  // Start and step of one axis; repeating axes stay in [0, n) (the step is reduced to one
  // period), clamped ones are limited far enough out that the steps cannot overflow.
  void Axis(double start, double step, int n, std::int64_t& pos, std::int64_t& delta, std::int64_t& period) const {
    period = static_cast<std::int64_t>(n) << 16;
    if (repeat_) {
      start -= std::floor(start / n) * n;
      // Whole periods in a step change nothing: with n = 4, a step of 4.25 texels becomes 0.25 and
      // -4.25 becomes -0.25.
      step -= std::trunc(step / n) * n;
      // Rounding to fixed point can land a start just below n on the period itself. The samplers
      // index without a remainder, so it is held to the last position inside.
      pos = std::clamp<std::int64_t>(std::llround(start * kOne), 0, period - 1);
      delta = std::llround(step * kOne);
      return;
    }
    constexpr double kFar = 1 << 30;
    pos = std::llround(std::clamp(start, -kFar, kFar) * kOne);
    delta = std::llround(std::clamp(step, -kFar, kFar) * kOne);
  }
  // The integer texel at or below a position and the fraction above it in 0..255.
  [[gnu::always_inline]] int Clamped(std::int64_t p, int n, std::uint32_t& frac) const {
    // Limits the position to -1..n texels, so the result fits an int. Half a texel left of the
    // first centre, p = -32768, gives texel -1 and fraction 128; callers clamp the index.
    p = std::clamp<std::int64_t>(p, -65536, static_cast<std::int64_t>(n) << 16);
    frac = static_cast<std::uint32_t>(p >> 8) & 0xffu;
    return static_cast<int>(p >> 16);
  }
  [[gnu::always_inline]] std::uint32_t Nearest() const {
    std::uint32_t f;
    int ix, iy;
    if (repeat_) {
      // Adding half a texel rounds to the nearest centre and can reach w_ at most, so one
      // subtraction wraps it.
      ix = static_cast<int>((x_ + 32768) >> 16), iy = static_cast<int>((y_ + 32768) >> 16);
      if (ix >= w_) ix -= w_;
      if (iy >= h_) iy -= h_;
    } else {
      ix = std::clamp(Clamped(x_ + 32768, w_, f), 0, w_ - 1);
      iy = std::clamp(Clamped(y_ + 32768, h_, f), 0, h_ - 1);
    }
    return px_[static_cast<std::size_t>(iy) * w_ + ix];
  }
  [[gnu::always_inline]] std::uint32_t Bilinear() const {
    std::uint32_t tx, ty;
    int x0, x1, y0, y1;
    if (repeat_) {
      x0 = static_cast<int>(x_ >> 16), y0 = static_cast<int>(y_ >> 16);
      tx = static_cast<std::uint32_t>(x_ >> 8) & 0xffu, ty = static_cast<std::uint32_t>(y_ >> 8) & 0xffu;
      // x0 is already inside the level, so only its right neighbour can cross the edge; in a level
      // one texel wide it is texel 0 again.
      x1 = x0 + 1 == w_ ? 0 : x0 + 1;
      y1 = y0 + 1 == h_ ? 0 : y0 + 1;
    } else {
      const int ix = Clamped(x_, w_, tx), iy = Clamped(y_, h_, ty);
      x0 = std::clamp(ix, 0, w_ - 1), x1 = std::clamp(ix + 1, 0, w_ - 1);
      y0 = std::clamp(iy, 0, h_ - 1), y1 = std::clamp(iy + 1, 0, h_ - 1);
    }
    const std::uint32_t* r0 = px_ + static_cast<std::size_t>(y0) * w_;
    const std::uint32_t* r1 = px_ + static_cast<std::size_t>(y1) * w_;
    const std::uint32_t a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
    if (a == b && a == c && a == d) return a;
    // Fractions 0..255 out of 256, so a weight of one half is exact.
    return LerpPacked(LerpPacked(a, b, tx), LerpPacked(c, d, tx), ty);
  }

  const std::uint32_t* px_;
  int w_, h_;
  bool repeat_, bilinear_;
  std::int64_t x_ = 0, y_ = 0, dx_ = 0, dy_ = 0, wrapX_ = 1, wrapY_ = 1;
};

}  // namespace

// Relaxed order suffices because only the uniqueness of the number matters. Counting starts at 1,
// so 0 is not handed out.
std::uint64_t Texture::NextRevision() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Leaves level and blend untouched on the early return, so callers set both to 0 first. A lod of
// 2.25 gives level 2 and blend 0.25; one past the end of the chain gives the last level and blend
// 0.
void Texture::PickLevel(float lod, int& level, float& blend) const {
  // Below a quarter level of minification the full-size picture is sharper and cheaper.
  if (lod <= 0.25f) return;
  if (!mipsValid_) BuildMips();
  float l = std::min(lod, static_cast<float>(levels_.size() - 1));
  level = static_cast<int>(std::floor(l));
  blend = l - static_cast<float>(level);
}

void Texture::SampleSpanPacked(float u0, float v0, float du, float dv, int count, float lod, WrapMode wrap,
                               std::uint32_t* out, int first) const {
  first = std::max(first, 0);
  if (count <= first) return;
  if (!std::isfinite(u0) || !std::isfinite(v0) || !std::isfinite(du) || !std::isfinite(dv)) {
    // A span with a non-finite start or step becomes the texel at (0, 0) throughout, since such
    // values cannot be turned into fixed point.
    u0 = v0 = du = dv = 0;
  }
  int level = 0;
  float blend = 0;
  // Must come before any level's pointer is taken, because it may rebuild the chain and free the
  // old smaller levels.
  PickLevel(lod, level, blend);
  LevelWalk near(levels_[level].data(), levelWidth_[level], levelHeight_[level], u0, v0, du, dv, wrap, bilinear);
  near.Skip(first);
  if (blend > 0.01f && level + 1 < static_cast<int>(levels_.size())) {
    // Both walks get the same coordinates, and each scales them by its own level's size, so they
    // stay over the same spot of the image.
    LevelWalk far(levels_[level + 1].data(), levelWidth_[level + 1], levelHeight_[level + 1], u0, v0, du, dv, wrap,
                  bilinear);
    far.Skip(first);
    const std::uint32_t t = Weight256(blend);
    for (int i = first; i < count; ++i) {
      const std::uint32_t s0 = near.Next(), s1 = far.Next();
      // out is indexed from the start of the whole span, so entries below first are left as they
      // were.
      out[i] = s0 == s1 ? s0 : LerpPacked(s0, s1, t);
    }
    return;
  }
  for (int i = first; i < count; ++i) out[i] = near.Next();
}

void Texture::Sample(float u, float v, float lod, WrapMode wrap, float out[4]) const {
  if (!std::isfinite(u) || !std::isfinite(v)) u = v = 0;
  int level = 0;
  float blend = 0;
  PickLevel(lod, level, blend);
  float s0[4];
  SampleLevel(levels_[level].data(), levelWidth_[level], levelHeight_[level], u, v, wrap, bilinear, s0);
  if (blend > 0.01f && level + 1 < static_cast<int>(levels_.size())) {
    float s1[4];
    SampleLevel(levels_[level + 1].data(), levelWidth_[level + 1], levelHeight_[level + 1], u, v, wrap, bilinear, s1);
    // The blend towards the smaller level is done in 0..255 units; the scaling to 0..1 comes last.
    for (int k = 0; k < 4; ++k) s0[k] += (s1[k] - s0[k]) * blend;
  }
  for (int k = 0; k < 4; ++k) out[k] = s0[k] * (1.0f / 255.0f);
}

void Texture::SampleSpan(float u0, float v0, float du, float dv, int count, float lod, WrapMode wrap,
                         float* out) const {
  if (count <= 0) return;
  if (!std::isfinite(u0) || !std::isfinite(v0) || !std::isfinite(du) || !std::isfinite(dv)) {
    // Every point of such a span is itself non-finite, so Sample takes each at (0, 0), matching
    // the packed version.
    for (int i = 0; i < count; ++i)
      Sample(u0 + du * static_cast<float>(i), v0 + dv * static_cast<float>(i), lod, wrap, out + i * 4);
    return;
  }
  int level = 0;
  float blend = 0;
  PickLevel(lod, level, blend);
  const bool second = blend > 0.01f && level + 1 < static_cast<int>(levels_.size());
  const std::uint32_t* px0 = levels_[level].data();
  const int w0 = levelWidth_[level], h0 = levelHeight_[level];
  const std::uint32_t* px1 = second ? levels_[level + 1].data() : nullptr;
  const int w1 = second ? levelWidth_[level + 1] : 0, h1 = second ? levelHeight_[level + 1] : 0;
  constexpr float k = 1.0f / 255.0f;
  for (int i = 0; i < count; ++i) {
    // Computed from i each time instead of adding du repeatedly, so rounding errors do not build
    // up along the row.
    const float u = u0 + du * static_cast<float>(i), v = v0 + dv * static_cast<float>(i);
    float s0[4];
    SampleLevel(px0, w0, h0, u, v, wrap, bilinear, s0);
    if (second) {
      float s1[4];
      SampleLevel(px1, w1, h1, u, v, wrap, bilinear, s1);
      for (int q = 0; q < 4; ++q) s0[q] += (s1[q] - s0[q]) * blend;
    }
    float* o = out + i * 4;
    o[0] = s0[0] * k, o[1] = s0[1] * k, o[2] = s0[2] * k, o[3] = s0[3] * k;
  }
}

}  // namespace pel
