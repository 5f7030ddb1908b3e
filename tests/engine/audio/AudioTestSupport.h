#pragma once
// Shared fixture of the audio tests: test clips from tests/resources/audio, sources on fresh
// objects, and the SDL dummy driver so that opening the device never reaches a sound card.
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "support/EngineTest.h"

namespace pel::test {

class AudioTest : public EngineTest {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    EngineTest::SetUp();
  }
  std::string ResourceArea() override { return "audio"; }
  AudioSystem& audio() { return rt().Service<AudioSystem>(); }

  AudioSource* MakeSource(const std::string& name, const std::string& clipPath, bool loop = false) {
    GameObject* o = rt().CreateObject(name);
    auto* s = o->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->loop = loop;
    if (!clipPath.empty()) s->clip = AudioClip::Load(clipPath);
    return s;
  }
  // Frames of 1/60 s that fit wholly before `seconds` have passed.
  static int FramesBefore(double seconds) { return static_cast<int>(seconds * 60.0 - 1e-6); }
};

}  // namespace pel::test
