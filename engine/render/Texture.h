#pragma once
// An RGBA8 image with premultiplied alpha, sampled by the software rasterizer (bilinear, with a
// mip chain for minification). Pixels are packed r | g << 8 | b << 16 | a << 24, rows top to
// bottom. Textures are shared assets: load them by resource path ("Textures/Paper" is
// <root>/Textures/Paper.png), cached for the lifetime of the runtime.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pel {

class LoadContext;
class Surface;

class Texture {
 public:
  enum class WrapMode { Clamp, Repeat };

  // A transparent texture of the given size (at least 1x1).
  Texture(int width, int height);

  // Straight (premultiplied = false) or premultiplied RGBA bytes, pitch in bytes per row.
  static std::shared_ptr<Texture> FromPixels(int width, int height, const std::uint8_t* rgba, int pitch,
                                             bool premultiplied);
  // A copy of a surface's pixels: textures drawn by code with the rasterizer.
  static std::shared_ptr<Texture> FromSurface(const Surface& surface);
  // A PNG (or any format the image reader knows) from a file path; null and *error on failure.
  static std::shared_ptr<Texture> LoadFile(const std::string& file, std::string* error = nullptr);
  // A PNG resource by path without extension, cached per runtime; logged at ctx when missing.
  static std::shared_ptr<Texture> LoadAsset(const std::string& path, LoadContext& ctx);
  // The same outside a file load: failures are logged with the "[Render]" prefix.
  static std::shared_ptr<Texture> Load(const std::string& path);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& path() const { return path_; }

  const std::uint32_t* pixels() const { return levels_[0].data(); }
  // Write access to level 0; call MarkDirty() after writing so the mip chain is rebuilt.
  std::uint32_t* mutablePixels() { return levels_[0].data(); }
  void MarkDirty() {
    mipsValid_ = false;
    revision_ = NextRevision();
  }
  // Differs between any two textures and changes with MarkDirty: what a recorded draw of this
  // texture is compared by.
  std::uint64_t revision() const { return revision_; }
  // Builds the mip chain now when it is out of date, so later samples only read (several
  // threads may then sample at once).
  void PrepareForSampling() const {
    if (!mipsValid_) BuildMips();
  }

  WrapMode wrapMode = WrapMode::Clamp;
  bool bilinear = true;

  // Premultiplied colour (0..1 each) at texture coordinates u, v (0..1, v = 0 on the top row),
  // lod = log2 of texels per pixel (0 or less samples level 0).
  void Sample(float u, float v, float lod, WrapMode wrap, float out[4]) const;
  // The same at count points (u0 + i * du, v0 + i * dv) into out (4 floats per point): a row
  // of pixels under one affine map, without a call per pixel.
  void SampleSpan(float u0, float v0, float du, float dv, int count, float lod, WrapMode wrap, float* out) const;
  // The same span as packed premultiplied texels (r | g << 8 | b << 16 | a << 24), filtered in
  // 8-bit fixed point: within a step or two of SampleSpan, and exact where the texels agree.
  // Only points first .. count - 1 are sampled, into out[first ..]: each the texel the whole
  // span gives there (the walk is in exact fixed-point steps), without walking to it.
  void SampleSpanPacked(float u0, float v0, float du, float dv, int count, float lod, WrapMode wrap, std::uint32_t* out,
                        int first = 0) const;

 private:
  static std::uint64_t NextRevision();
  void BuildMips() const;
  // The mip level for a level of detail and the blend towards the next one (0: none).
  void PickLevel(float lod, int& level, float& blend) const;
  int width_, height_;
  std::string path_;
  mutable std::vector<std::vector<std::uint32_t>> levels_;
  mutable std::vector<int> levelWidth_, levelHeight_;
  mutable bool mipsValid_ = false;
  std::uint64_t revision_ = NextRevision();
};

}  // namespace pel
