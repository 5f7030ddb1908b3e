#pragma once
// The runtime's seedable random source (seed from RuntimeOptions or InitState).
#include <cstdint>

namespace pel {

class Random {
 public:
  static void InitState(std::uint64_t seed);
  // min inclusive, max exclusive; returns min when max <= min.
  static int Range(int min, int max);
  // Both ends inclusive.
  static float Range(float min, float max);
  // In [0, 1], both ends inclusive.
  static float value();
};

}  // namespace pel
