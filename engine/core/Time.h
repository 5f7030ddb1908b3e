#pragma once
// Frame time of the current runtime, in seconds.
namespace pel {

class Time {
 public:
  static float deltaTime();
  static float time();
  static float unscaledTime();
  static float unscaledDeltaTime();
  static double timeAsDouble();
  static float fixedDeltaTime();
  static float timeScale();
  static void SetTimeScale(float s);
  static long long frameCount();
  // Unix seconds, UTC; the virtual clock in headless runs.
  static double WallClock();
};

}  // namespace pel
