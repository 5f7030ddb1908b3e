#pragma once
// Where in the game an ad is asked for; traced as the ad's "source".
#include <cstdint>

enum class AdLocation : std::int32_t {
  Common = 0,
  Home = 1,
  Reset = 2,
  NextLevel = 3,
  Hint1 = 4,
  Hint2 = 5,
  Title = 6,
  unknown = 10,
};
