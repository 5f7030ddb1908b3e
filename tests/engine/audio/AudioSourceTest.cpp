/*
 * Checks when an AudioSource starts, ends, pauses, wraps and gives back its voice, with time
 * advanced by frames of 1/60 s. The parameterized cases run once on the silent output and once on
 * the SDL mixer, where the number from VoiceOf also serves as the mixer channel to query. The
 * lifecycle cases run on the output the fixture starts with and cover templates, copies,
 * disabling, clip changes and a Play called from Update. Most end checks step to the last frame
 * inside the clip, expect the source still playing, then step past the end.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include "AudioTestSupport.h"
#include "engine/audio/Audio.h"
#include "engine/core/Template.h"
#include "engine/core/Trace.h"

namespace pel::test {
namespace {

enum class Output { Silent, Mixer };

// Timing is the system's, not the output's: every case runs on both back ends and must give
// the same frames. The mixer runs on SDL's dummy driver.
class SourceTiming : public AudioTest, public ::testing::WithParamInterface<Output> {
 protected:
  // The base SetUp must come first, because it selects the dummy driver and builds the runtime
  // that OpenDevice needs. A failed assertion here keeps the test body from running, so a mixer
  // case can't pass unnoticed on the silent output.
  void SetUp() override {
    AudioTest::SetUp();
    if (mixer()) {
      ASSERT_TRUE(Audio::OpenDevice()) << "SDL_AUDIODRIVER=dummy must open";
    }
  }
  bool mixer() const { return GetParam() == Output::Mixer; }
};

// The clip is a hair longer than 45 frames: 0.75002 * 60 = 45.0012, so FramesBefore gives 45. At
// 45 frames the time is 0.75 s, still inside the clip, and the 46th frame ends it. Ending must
// reset the time, drop the source's voice to -1 and empty the output's voice count.
TEST_P(SourceTiming, ANonLoopingSourceStopsBeingPlayedAfterItsClipsLength) {
  ScopedTraceCapture trace;
  AudioSource* s = MakeSource("blip", "Sounds/Tone");
  const double length = s->clip->lengthSeconds();  // 0.75002 s
  s->Play();
  ASSERT_TRUE(s->isPlaying());
  ASSERT_EQ(trace.Count("sound"), 1);
  EXPECT_EQ(trace.OfKind("sound")[0].Text("clip"), "Sounds/Tone");

  Frames(FramesBefore(length));
  EXPECT_TRUE(s->isPlaying()) << "still inside the clip at t=" << s->time();
  EXPECT_NEAR(s->time(), FramesBefore(length) / 60.0, 1e-4) << "time follows frame time";
  Frames(1);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.f);
  EXPECT_EQ(audio().VoiceOf(*s), -1);
  EXPECT_EQ(audio().backend().voiceCount(), 0) << "the voice is given back";
  EXPECT_EQ(trace.Count("sound"), 1) << "one record per Play, not per frame";
}

// Loops a 0.5 s clip for 102 frames, which is 1.7 s, so the time reads 1.7 - 3 * 0.5 = 0.2 rather
// than growing without end. Clearing loop mid-pass must not cut the sound off.
TEST_P(SourceTiming, ALoopingSourceKeepsPlayingAndWraps) {
  AudioSource* s = MakeSource("hum", "Sounds/HalfSecond", /*loop=*/true);
  s->Play();
  Frames(30 * 3 + 12);  // three whole passes of 0.5 s and 0.2 s into the fourth
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.2, 1e-4);
  if (mixer()) {
    EXPECT_TRUE(Mix_Playing(audio().VoiceOf(*s)));
  }
  s->loop = false;  // finishes the pass it is in
  // From 0.2 s there are 0.3 s or 18 frames left in the pass. FramesBefore gives 17, which leaves
  // the source playing, and two more reach 19, one past the end, so rounding in the wrapped time
  // can't decide the result.
  Frames(FramesBefore(0.3));
  EXPECT_TRUE(s->isPlaying());
  Frames(2);
  EXPECT_FALSE(s->isPlaying());
}

// A pause keeps both the time and the voice. 12 frames bring the source to 0.2 s, and the 120
// paused frames must add nothing, so 0.3 s of the clip still remain after UnPause.
TEST_P(SourceTiming, PauseHoldsTheTimeAndUnPauseGoesOnFromThere) {
  AudioSource* s = MakeSource("blip", "Sounds/HalfSecond");
  s->Play();
  Frames(12);
  s->Pause();
  EXPECT_FALSE(s->isPlaying()) << "a paused source is not playing";
  EXPECT_TRUE(s->isPaused());
  Frames(120);  // far longer than the clip
  EXPECT_TRUE(s->isPaused());
  EXPECT_NEAR(s->time(), 0.2, 1e-4);
  if (mixer()) {
    EXPECT_TRUE(Mix_Paused(audio().VoiceOf(*s)));
  }
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  if (mixer()) {
    EXPECT_FALSE(Mix_Paused(audio().VoiceOf(*s)));
  }
  // 17 of the 18 remaining frames pass here and the next two go beyond the end. Had the paused
  // time counted, the source would have stopped at once.
  Frames(FramesBefore(0.3));
  EXPECT_TRUE(s->isPlaying());
  Frames(2);
  EXPECT_FALSE(s->isPlaying());
  // Pause and UnPause do nothing to a stopped source.
  s->UnPause();
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FALSE(s->isPaused());
}

// The voice numbers are kept in a and b so that the mixer channels can still be checked after the
// short source has given its voice up.
TEST_P(SourceTiming, TwoSourcesPlayAtOnceOnTheirOwnVoices) {
  AudioSource* shortOne = MakeSource("short", "Sounds/HalfSecond");
  AudioSource* longOne = MakeSource("long", "Sounds/Both");  // 1.25 s
  shortOne->Play();
  longOne->Play();
  EXPECT_EQ(audio().playingCount(), 2);
  int a = audio().VoiceOf(*shortOne), b = audio().VoiceOf(*longOne);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  if (mixer()) {
    EXPECT_TRUE(Mix_Playing(a));
    EXPECT_TRUE(Mix_Playing(b));
  }
  // 31 frames are about 0.517 s, just past the 0.5 s clip and well within the 1.25 s one.
  Frames(31);
  EXPECT_FALSE(shortOne->isPlaying());
  EXPECT_TRUE(longOne->isPlaying()) << "one source ending leaves the other playing";
  EXPECT_EQ(audio().VoiceOf(*longOne), b);
  EXPECT_EQ(audio().playingCount(), 1);
  if (mixer()) {
    EXPECT_FALSE(Mix_Playing(a)) << "the finished source's channel is halted";
    EXPECT_TRUE(Mix_Playing(b));
  }
}

// Follows one source's voice through restart, stop and destruction. A restart adds a second trace
// record but no second voice.
TEST_P(SourceTiming, PlayRestartsStopRewindsAndDestroyFreesTheVoice) {
  ScopedTraceCapture trace;
  AudioSource* s = MakeSource("blip", "Sounds/Both");
  s->Play();
  Frames(30);
  s->Play();  // again, mid-clip: from the start
  EXPECT_EQ(s->time(), 0.f);
  EXPECT_EQ(trace.Count("sound"), 2);
  EXPECT_EQ(audio().backend().voiceCount(), 1) << "a restart reuses the source's one voice";
  Frames(6);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.f);
  EXPECT_EQ(audio().backend().voiceCount(), 0);

  // The source is paused when it is destroyed, so the voice it holds must come back without
  // playback ever reaching the end. Destroy takes effect in the course of a frame, hence the one
  // frame before the check.
  s->Play();
  s->Pause();
  Destroy(s->gameObject());
  Frames(1);
  EXPECT_EQ(audio().backend().voiceCount(), 0) << "a destroyed source gives its voice back";
  EXPECT_EQ(audio().playingCount(), 0);
}

// Moving the time also moves the end: from 1.0 s in a 1.25 s clip there are 15 frames left.
// FramesBefore gives 14, still playing, and two more pass the end.
TEST_P(SourceTiming, SetTimeMovesPlaybackWithinTheClip) {
  AudioSource* s = MakeSource("blip", "Sounds/Both");  // 1.25 s
  s->SetTime(0.5f);
  EXPECT_EQ(s->time(), 0.f) << "a stopped source has no time to move";
  s->Play();
  s->SetTime(1.0f);
  EXPECT_NEAR(s->time(), 1.0, 1e-6);
  if (mixer()) {
    EXPECT_TRUE(Mix_Playing(audio().VoiceOf(*s)));
  }
  Frames(FramesBefore(0.25));
  EXPECT_TRUE(s->isPlaying());
  Frames(2);
  EXPECT_FALSE(s->isPlaying());

  // A looping source moved near its end wraps and keeps going.
  s->loop = true;
  // The source has ended by now, so it needs a new Play before SetTime has any effect.
  s->Play();
  s->SetTime(1.2f);
  // 1.2 + 0.1 = 1.3 s, which is 0.05 s into the next pass of the 1.25 s clip.
  Frames(6);  // 0.1 s: past the end
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.05, 1e-3);
  if (mixer()) {
    EXPECT_TRUE(Mix_Playing(audio().VoiceOf(*s)));
  }
}

// The lambda turns each parameter into a readable test name suffix in place of an index.
INSTANTIATE_TEST_SUITE_P(Outputs, SourceTiming, ::testing::Values(Output::Silent, Output::Mixer),
                         [](const auto& p) { return p.param == Output::Silent ? "Silent" : "Mixer"; });

using SourceLifecycle = AudioTest;

// Instantiating the template is enough to start the sound; the test itself never calls Play.
// Deactivation gives the voice back at once, with no frame in between, and activation starts again
// from zero with a second trace record instead of resuming at 0.1 s.
TEST_F(SourceLifecycle, PlayOnAwakeFromATemplateAndDeactivationStops) {
  ScopedTraceCapture trace;
  auto tpl = Template::Load("AudioTests/PlayOnAwake");
  ASSERT_TRUE(tpl);
  GameObject* o = rt().Instantiate(*tpl);
  auto* s = o->GetComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isPlaying()) << "played when enabled";
  EXPECT_FLOAT_EQ(s->volume, 0.5f);
  ASSERT_EQ(trace.Count("sound"), 1);
  EXPECT_EQ(trace.OfKind("sound")[0].Text("clip"), "Sounds/HalfSecond");
  Frames(6);
  o->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(audio().backend().voiceCount(), 0);
  o->SetActive(true);
  EXPECT_TRUE(s->isPlaying()) << "enabled again, it plays again";
  EXPECT_EQ(s->time(), 0.f);
  EXPECT_EQ(trace.Count("sound"), 2);

  // The template's prototype never plays; only the copy does.
  EXPECT_FALSE(tpl->root()->GetComponent<AudioSource>()->isPlaying());
}

// A copy shares the clip but not the playing state, even when it is taken 0.2 s into the
// original's playback. Once played, it needs a voice of its own.
TEST_F(SourceLifecycle, ACopyOfAPlayingSourceStartsOnItsOwn) {
  AudioSource* s = MakeSource("blip", "Sounds/Both");
  s->Play();
  Frames(12);
  GameObject* copy = rt().Instantiate(*s->gameObject());
  auto* c = copy->GetComponent<AudioSource>();
  EXPECT_EQ(c->clip, s->clip);
  EXPECT_FALSE(c->isPlaying()) << "playOnAwake is off on the original";
  c->Play();
  EXPECT_NE(audio().VoiceOf(*c), audio().VoiceOf(*s));
  EXPECT_EQ(audio().playingCount(), 2);
}

TEST_F(SourceLifecycle, ADisabledSourceDoesNotPlay) {
  AudioSource* s = MakeSource("blip", "Sounds/HalfSecond");
  rt().SetEnabled(s, false);
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(log_->Contains("[Audio] Play on \"blip\": the source is disabled or inactive"));
}

TEST_F(SourceLifecycle, ChangingTheClipEndsWhatWasPlaying) {
  AudioSource* s = MakeSource("blip", "Sounds/Both");
  s->Play();
  Frames(3);
  s->clip = AudioClip::Load("Sounds/HalfSecond");
  Frames(1);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  Frames(FramesBefore(0.5));
  EXPECT_TRUE(s->isPlaying()) << "the new clip plays its own length";
  Frames(1);
  EXPECT_FALSE(s->isPlaying());
}

// Components that play from their Update, as game code does.
class PlayAtFrame : public Component {
 public:
  AudioSource* source = nullptr;
  long long frame = 0;
  void Update() override {
    // Comparing for equality makes this call Play in a single frame, not in each frame from then
    // on.
    if (Runtime::Current().frameCount() == frame) source->Play();
  }
};

// Play happens inside frame 5, and that frame must not count towards the clip. The 0.5 s clip is
// therefore still playing 29 frames later, at frame 34, and ends in frame 35.
TEST_F(SourceLifecycle, ASourcePlayedFromUpdateIsTimedFromThatFrame) {
  ScopedTraceCapture trace;
  AudioSource* s = MakeSource("blip", "Sounds/HalfSecond");
  auto* player = s->gameObject()->AddComponent<PlayAtFrame>();
  player->source = s;
  player->frame = 5;
  Frames(5);
  ASSERT_TRUE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.f) << "no time has passed within the frame that played it";
  Frames(FramesBefore(0.5));
  EXPECT_TRUE(s->isPlaying());
  Frames(1);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(trace.Count("sound"), 1);
}

}  // namespace
}  // namespace pel::test
