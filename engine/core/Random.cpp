#include "engine/core/Random.h"

#include "engine/core/Runtime.h"

namespace pel {

// The mapping from raw bits to ranges is our own, so a seed gives the same numbers everywhere
// (the standard distributions differ between library implementations).
void Random::InitState(std::uint64_t seed) { Runtime::Current().rng().seed(seed); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  return static_cast<int>(min + static_cast<std::int64_t>(Runtime::Current().rng()() % span));
}

float Random::value() {
  std::uint64_t bits = Runtime::Current().rng()() >> 40;  // 24 bits
  return static_cast<float>(static_cast<double>(bits) / static_cast<double>((1u << 24) - 1));
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

}  // namespace pel
