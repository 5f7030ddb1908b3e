/*
 * Forwards each call to the current Runtime and keeps no state of its own, so the values follow
 * whichever runtime is current.
 */
#include "engine/core/Time.h"

#include "engine/core/Runtime.h"

namespace pel {

float Time::deltaTime() { return static_cast<float>(Runtime::Current().deltaTime()); }
float Time::time() { return static_cast<float>(Runtime::Current().time()); }
double Time::timeAsDouble() { return Runtime::Current().time(); }
float Time::unscaledTime() { return static_cast<float>(Runtime::Current().unscaledTime()); }
float Time::unscaledDeltaTime() { return static_cast<float>(Runtime::Current().unscaledDeltaTime()); }
float Time::fixedDeltaTime() { return static_cast<float>(Runtime::Current().options().fixedDeltaTime); }
float Time::timeScale() { return static_cast<float>(Runtime::Current().timeScale()); }
void Time::SetTimeScale(float s) { Runtime::Current().SetTimeScale(s); }
long long Time::frameCount() { return Runtime::Current().frameCount(); }
double Time::WallClock() { return Runtime::Current().WallClockSeconds(); }

}  // namespace pel
