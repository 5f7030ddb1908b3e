/*
 * Plain value structs with small inline operations; those built on std::sqrt are ordinary
 * functions, while the other arithmetic is mostly constexpr and can build constants at compile
 * time.
 */
#pragma once
// Small value types shared by every engine module: 2D and 3D vectors and RGBA colours.
#include <cmath>
#include <cstdint>

namespace pel {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float ax, float ay) : x(ax), y(ay) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  // Multiplying and dividing take one float for both components; there is no component-wise
  // product of two Vec2.
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  // Exact float comparison with no tolerance, so results of different calculations may compare
  // unequal.
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  constexpr float SqrLength() const { return x * x + y * y; }
  // A length of 1e-12 or less, zero included, gives (0, 0) instead of a division by almost
  // nothing, so callers must accept a result without direction. For (3, 4) the length is 5 and the
  // result (0.6, 0.8).
  Vec2 Normalized() const {
    float l = Length();
    return l > 1e-12f ? Vec2{x / l, y / l} : Vec2{};
  }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
  static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  // Signed: Cross((1, 0), (0, 1)) is 1, and swapping the arguments gives -1.
  static constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float ax, float ay, float az = 0) : x(ax), y(ay), z(az) {}
  // Not explicit, so a Vec2 can be passed where a Vec3 is expected and gets z = 0.
  constexpr Vec3(Vec2 v, float az = 0) : x(v.x), y(v.y), z(az) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

// Linear RGBA in 0..1. HSV conversions take and give hue, saturation and value in 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float ar, float ag, float ab, float aa = 1) : r(ar), g(ag), b(ab), a(aa) {}
  constexpr bool operator==(const Color&) const = default;
  // Scales alpha too: halving a colour also halves its opacity.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  // Component-wise: a tint applied to a colour.
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  static Color Lerp(Color a, Color b, float t);
  static Color HSVToRGB(float h, float s, float v);
  static void RGBToHSV(Color c, float& h, float& s, float& v);
  // 0xRRGGBBAA
  static constexpr Color FromHex(std::uint32_t rgba) {
    // 0xFF8000FF gives r = 1, g = 128/255 (about 0.502), b = 0 and a = 1.
    return {((rgba >> 24) & 0xff) / 255.f, ((rgba >> 16) & 0xff) / 255.f, ((rgba >> 8) & 0xff) / 255.f,
            (rgba & 0xff) / 255.f};
  }
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
template <class T>
constexpr T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
// t is not clamped: Lerp(0, 10, 1.5) gives 15.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace pel
