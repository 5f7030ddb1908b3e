/*
 * Checks the audio system's output: opening the device, falling back to silence, moving playing
 * sources between outputs, and what reaches the SDL_mixer channels. Two scope helpers support the
 * failure cases, one changing an environment variable and one collecting what is written to
 * stderr. The fixture starts on the silent output, so each case that looks at mixer channels opens
 * the device first. Queries to SDL_mixer take the number from VoiceOf as their channel.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "engine/audio/Audio.h"

namespace pel::test {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied into a string because the pointer from getenv may no longer be valid
  // after setenv.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  // A variable that was not set before is removed again, since an empty value is not the same as
  // an absent one.
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

using AudioOutput = AudioTest;

TEST_F(AudioOutput, StartsSilentAndOpensTheDeviceWhenAsked) {
  EXPECT_FALSE(Audio::IsDeviceOpen());
  EXPECT_STREQ(audio().backendName(), "silent");
  ASSERT_TRUE(Audio::OpenDevice());
  EXPECT_TRUE(Audio::IsDeviceOpen());
  EXPECT_STREQ(audio().backendName(), "mixer");
  EXPECT_TRUE(log_->Contains("[Audio] sound device open: 44100 Hz"));
  EXPECT_TRUE(Audio::OpenDevice()) << "opening an open device is harmless";
  Audio::UseSilent();
  EXPECT_FALSE(Audio::IsDeviceOpen());
}

// The bad driver name applies only inside the inner block. When the block ends, the previous
// driver is back, which is why the last OpenDevice can succeed. In between, the source must keep
// the usual timing: 29 frames inside the 0.5 s clip, ended by the 30th.
TEST_F(AudioOutput, ADeviceThatWillNotOpenLeavesTheGameRunningSilent) {
  AudioSource* s = MakeSource("blip", "Sounds/HalfSecond");
  {
    ScopedEnv env("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_FALSE(Audio::OpenDevice());
  }
  EXPECT_FALSE(Audio::IsDeviceOpen());
  EXPECT_EQ(log_->CountLevel(LogLevel::Warning), 1);
  EXPECT_TRUE(log_->Contains("[Audio] no sound device (SDL audio: "));
  EXPECT_TRUE(log_->Contains("the game runs silent"));
  s->Play();
  Frames(FramesBefore(0.5));
  EXPECT_TRUE(s->isPlaying());
  Frames(1);
  EXPECT_FALSE(s->isPlaying()) << "silent output keeps the timing";
  // The device opens on a later try once it is there.
  EXPECT_TRUE(Audio::OpenDevice());
}

// What the process writes to stderr (file descriptor 2) for one scope, C libraries included.
class StderrCapture {
 public:
  // Flushing first keeps text buffered earlier out of the capture. Descriptor 2 is duplicated
  // before it is redirected, as that copy is the only way back to the real stderr.
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(2);
    file_ = std::tmpfile();
    dup2(fileno(file_), 2);
  }
  ~StderrCapture() { Finish(); }
  // Ends the capture and returns the text. It may be called again: saved_ is -1 from then on, so
  // the destructor's call after an explicit one just returns without touching the closed file.
  std::string Finish() {
    if (saved_ < 0) return text_;
    // Must come before the redirection is undone, or buffered text would go to the real stderr and
    // be missing from the result.
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
    // The redirected descriptor shares its file position with file_, so after the writes it stands
    // at the end and reading has to go back to the start.
    std::rewind(file_);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) text_.append(buf, n);
    std::fclose(file_);
    return text_;
  }

 private:
  int saved_ = -1;
  std::FILE* file_ = nullptr;
  std::string text_;
};

// Without a sound card, opening the ALSA device fails step by step inside the library, which by
// default tells of each step on stderr. Only our warning may reach the console; the library's
// account goes to the log as information.
TEST_F(AudioOutput, AnAlsaDeviceThatWillNotOpenLeavesOnlyOurWarningOnTheConsole) {
  bool opened = false;
  std::string console;
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    // The console of a window run.
    const LogLevel before = Debug::ConsoleMinimumLevel();
    Debug::SetConsoleMinimumLevel(LogLevel::Warning);
    StderrCapture capture;
    opened = Audio::OpenDevice();
    // Finishing here puts the real stderr back before the checks below report anything.
    console = capture.Finish();
    Debug::SetConsoleMinimumLevel(before);
  }
  // Checked before the skip, so it holds on machines with a sound device too.
  EXPECT_EQ(console.find("ALSA lib"), std::string::npos) << console;
  if (opened) GTEST_SKIP() << "this machine has a sound device";
  EXPECT_EQ(log_->CountLevel(LogLevel::Warning), 1);
  // One line break in the whole capture means one message, and a rfind limited to position 0 then
  // asks that the text begin with our warning.
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
  EXPECT_EQ(console.rfind("[warning] [Audio] no sound device (", 0), 0u) << console;
  if (log_->Contains("(mixer: ALSA")) {
    EXPECT_TRUE(log_->Contains("[Audio] ALSA ")) << "the library's account is logged";
  }
}

// Both sources are 12 frames or 0.2 s into a 1.25 s clip when the output changes, one playing and
// one paused. Each change must keep time and state and leave exactly one voice per source on the
// new output.
TEST_F(AudioOutput, PlayingSourcesMoveToANewOutputAtTheirTime) {
  AudioSource* playing = MakeSource("playing", "Sounds/Both");
  AudioSource* paused = MakeSource("paused", "Sounds/Both");
  playing->Play();
  paused->Play();
  Frames(12);
  paused->Pause();
  ASSERT_TRUE(Audio::OpenDevice());
  EXPECT_TRUE(playing->isPlaying());
  EXPECT_TRUE(paused->isPaused());
  EXPECT_NEAR(playing->time(), 0.2, 1e-4);
  // The voices are looked up after the change, since a number from the old output means nothing on
  // the new one.
  int pv = audio().VoiceOf(*playing), qv = audio().VoiceOf(*paused);
  ASSERT_GE(pv, 0);
  ASSERT_GE(qv, 0);
  EXPECT_TRUE(Mix_Playing(pv));
  // Mix_Playing is true for a paused channel as well, so the paused state needs its own query.
  EXPECT_TRUE(Mix_Paused(qv));
  EXPECT_EQ(audio().backend().voiceCount(), 2);
  Audio::UseSilent();
  EXPECT_TRUE(playing->isPlaying());
  EXPECT_EQ(audio().backend().voiceCount(), 2);
  // Remaining 1.05 s of the 1.25 s clip.
  Frames(FramesBefore(1.05));
  // 1.05 s are 63 frames, of which FramesBefore gives 62. With the first 12 that makes 74 of the
  // clip's 75 frames, and the next one ends it.
  EXPECT_TRUE(playing->isPlaying());
  Frames(1);
  EXPECT_FALSE(playing->isPlaying());
  EXPECT_TRUE(paused->isPaused());
}

TEST_F(AudioOutput, VolumeAndMuteReachTheMixerChannel) {
  ASSERT_TRUE(Audio::OpenDevice());
  AudioSource* s = MakeSource("blip", "Sounds/Both");
  struct Step {
    float volume;
    bool mute;
    int channelVolume;  // of MIX_MAX_VOLUME 128
  };
  // Volume scales to 128, so 0.5 gives 64. Mute wins over any volume, and values outside 0 to 1
  // are held to the range: 2 gives 128 and -1 gives 0.
  const Step steps[] = {{1.f, false, 128}, {0.5f, false, 64}, {0.5f, true, 0}, {2.f, false, 128}, {-1.f, false, 0}};
  s->Play();
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << "volume " << st.volume << " mute " << st.mute);
    s->volume = st.volume;
    s->mute = st.mute;
    // Volume and mute are plain fields, so a change reaches the channel when a frame runs. Passing
    // -1 to Mix_Volume reads the volume without setting it.
    Frames(1);
    EXPECT_EQ(Mix_Volume(audio().VoiceOf(*s), -1), st.channelVolume);
  }
  // A new Play starts at the volume already set, not a frame later.
  s->volume = 0.25f;
  s->Play();
  EXPECT_EQ(Mix_Volume(audio().VoiceOf(*s), -1), 32);
}

TEST_F(AudioOutput, TheMixerGrowsItsChannelsForMoreSourcesAtOnce) {
  ASSERT_TRUE(Audio::OpenDevice());
  // An argument of -1 asks for the number of channels without changing it.
  const int before = Mix_AllocateChannels(-1);
  std::vector<AudioSource*> sources;
  // Four more sources than channels, for example 12 sources on 8 channels, force the mixer to grow
  // while sounds are playing.
  for (int i = 0; i < before + 4; ++i) {
    sources.push_back(MakeSource("s" + std::to_string(i), "Sounds/Both"));
    sources.back()->Play();
  }
  EXPECT_GT(Mix_AllocateChannels(-1), before);
  EXPECT_EQ(audio().playingCount(), before + 4);
  EXPECT_EQ(audio().backend().voiceCount(), before + 4);
  std::vector<int> voices;
  for (AudioSource* s : sources) {
    int v = audio().VoiceOf(*s);
    EXPECT_TRUE(Mix_Playing(v)) << "voice " << v;
    voices.push_back(v);
  }
  std::sort(voices.begin(), voices.end());
  // After sorting, equal voices would be neighbours; unique returns the end only if there are
  // none.
  EXPECT_EQ(std::unique(voices.begin(), voices.end()), voices.end()) << "one channel per source";
}

}  // namespace
}  // namespace pel::test
