/*
 * Loads clips by resource path without an extension and checks the format details read from the
 * files, the sharing of clips within a runtime, and the handling of bad or missing files. A failed
 * load gives an empty clip and a logged error instead of stopping the caller, so a source can end
 * up without a clip and must stay silent when played.
 */
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "engine/core/Template.h"
#include "engine/core/Trace.h"

namespace pel::test {
namespace {

using ClipLoad = AudioTest;

TEST_F(ClipLoad, ReadsFormatRateAndLengthWithoutADevice) {
  struct Case {
    const char* path;
    AudioClip::Format format;
    int frequency;
    long long samples;  // as written by sox (soxi -s)
  };
  const Case cases[] = {
      {"Sounds/HalfSecond", AudioClip::Format::Wav, 8000, 4000},
      {"Sounds/Tone", AudioClip::Format::Ogg, 22050, 16538},
      // Both Both.ogg (1.25 s) and Both.wav (0.25 s) exist: the OGG is taken.
      {"Sounds/Both", AudioClip::Format::Ogg, 22050, 27562},
  };
  // With no device open, the values below have to come from the files themselves.
  ASSERT_FALSE(audio().deviceOpen());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto clip = AudioClip::Load(c.path);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->path(), c.path);
    EXPECT_EQ(clip->format(), c.format);
    EXPECT_EQ(clip->frequency(), c.frequency);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->samples(), c.samples);
    // The length follows from the sample count, not from a rounded duration: 4000 / 8000 is 0.5 s,
    // while 27562 / 22050 is slightly under 1.25 s. The tolerance leaves room for floating-point
    // error alone.
    EXPECT_NEAR(clip->lengthSeconds(), static_cast<double>(c.samples) / c.frequency, 1e-12);
  }
  EXPECT_EQ(log_->CountLevel(LogLevel::Error), 0);
}

TEST_F(ClipLoad, OneClipPerPathForTheRuntime) {
  auto a = AudioClip::Load("Sounds/HalfSecond");
  auto b = AudioClip::Load("Sounds/HalfSecond");
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->name(), "HalfSecond");
  Restart();
  auto c = AudioClip::Load("Sounds/HalfSecond");
  ASSERT_TRUE(c);
  // Compares ids because an address could be handed out again after the restart, which would make
  // two different clips look the same.
  EXPECT_NE(c->id(), a->id()) << "a fresh runtime starts with an empty clip cache";
}

TEST_F(ClipLoad, BadFilesAreLoggedWithTheirPathAndGiveNoClip) {
  struct Case {
    const char* path;
    const char* reason;
  };
  const Case cases[] = {
      {"Sounds/Nope", "no Sounds/Nope.ogg or Sounds/Nope.wav"},
      {"Sounds/BadOgg", "not a readable Ogg Vorbis stream"},
      {"Sounds/BadWav", "not a readable WAV file"},
      {"Sounds/NotAudio", "neither WAV nor Ogg Vorbis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Clearing for each case makes the count of one error, and the texts searched for, belong to
    // this path alone.
    log_->Clear();
    EXPECT_FALSE(AudioClip::Load(c.path));
    EXPECT_EQ(log_->CountLevel(LogLevel::Error), 1);
    EXPECT_TRUE(log_->Contains(std::string("[Audio] ") + c.path)) << "the log names the clip";
    EXPECT_TRUE(log_->Contains(c.reason));
  }
}

TEST_F(ClipLoad, SourceWithAMissingClipIsLoggedAndStaysSilent) {
  // Captures from before the load to the end, so a sound record at any point would break the count
  // of zero below.
  ScopedTraceCapture trace;
  auto tpl = Template::Load("AudioTests/MissingClip");
  ASSERT_TRUE(tpl);
  EXPECT_TRUE(log_->Contains("Sounds/Nope")) << "the template's load names the missing clip";
  EXPECT_TRUE(log_->Contains("AudioTests/MissingClip.json")) << "and the file that asked for it";
  GameObject* o = rt().Instantiate(*tpl);
  auto* source = o->GetComponent<AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->clip);
  source->Play();
  // Three frames give a wrongly started voice time to show itself before the checks.
  Frames(3);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(audio().VoiceOf(*source), -1);
  EXPECT_EQ(audio().backend().voiceCount(), 0);
  EXPECT_EQ(trace.Count("sound"), 0);
  EXPECT_TRUE(log_->Contains("[Audio] Play on \"Mute box\": no clip"));
}

}  // namespace
}  // namespace pel::test
