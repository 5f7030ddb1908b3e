/*
 * Drives the sound manager through real frames and checks which audio sources it makes, reuses,
 * pauses and forgets. Music has one source of its own, effects share a growing list, and both sit
 * on one root object that outlasts scene loads. Volume and looping come from the sound table's
 * row, so the arguments passed by the cases often differ from the result on purpose. Two switches,
 * for music and for effects, decide whether most calls act at all.
 */
#include <gtest/gtest.h>

#include "ServicesTest.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "services/SoundManager.h"

namespace pel::test {
namespace {

// The test sound table: music and SOUND_PassStage loop (a one-second tune); SOUND_Create and
// SOUND_Death are a quarter-second blip.
class Sounds : public ServicesTest {
 protected:
  // Looked up at each call, so after Restart() a case gets the new runtime's manager and not a
  // stale reference.
  SoundManager& sm() { return SoundManager::instance(); }
  AudioSystem& audio() { return rt().Service<AudioSystem>(); }
  // The checked at() turns a missing source into a failed case instead of a read past the list's
  // end.
  AudioSource* Effect(std::size_t i) { return sm().EffectSources().at(i).get(); }
  // Longer than a blip.
  void PastABlip() { Frames(20); }
};

// A source is reused once it no longer plays, and the list grows only when none is idle. After the
// blips end, the third effect goes to source 0 and the list stays at two.
TEST_F(Sounds, TwoEffectsInOneFrameUseTwoSourcesAndALaterOneReusesTheFirst) {
  sm().PlaySound(SoundType::SOUND_Death, 1, false);
  sm().PlaySound(SoundType::SOUND_Death, 1, false);
  ASSERT_EQ(sm().EffectSources().size(), 2u);
  EXPECT_NE(Effect(0), Effect(1));
  EXPECT_TRUE(Effect(0)->isPlaying());
  EXPECT_TRUE(Effect(1)->isPlaying());
  EXPECT_EQ(audio().playingCount(), 2);
  PastABlip();
  EXPECT_EQ(audio().playingCount(), 0);
  sm().PlaySound(SoundType::SOUND_Create, 1, false);
  ASSERT_EQ(sm().EffectSources().size(), 2u);
  EXPECT_TRUE(Effect(0)->isPlaying());
  EXPECT_FALSE(Effect(1)->isPlaying());
  // The row decides the volume, not the caller.
  EXPECT_FLOAT_EQ(Effect(0)->volume, 0.6f);
  EXPECT_FALSE(Effect(0)->loop);
}

// A looping effect never ends by itself: after 90 frames, about 1.5 seconds, its source is still
// taken and the next effect needs a second one.
TEST_F(Sounds, ALoopingEffectKeepsItsSourceBusy) {
  sm().PlaySound(SoundType::SOUND_PassStage, 1, false);
  Frames(90);  // well past the tune's one second
  ASSERT_EQ(sm().EffectSources().size(), 1u);
  EXPECT_TRUE(Effect(0)->isPlaying());
  EXPECT_TRUE(Effect(0)->loop);
  sm().PlaySound(SoundType::SOUND_Death, 1, false);
  ASSERT_EQ(sm().EffectSources().size(), 2u);
  EXPECT_TRUE(Effect(0)->isPlaying());
  EXPECT_EQ(Effect(0)->clip->path(), "Sounds/Tune");
  EXPECT_EQ(Effect(1)->clip->path(), "Sounds/Blip");
}

// Idle means not playing, so a paused effect loses its source to the next one: the tune's clip is
// replaced by the blip and cannot be resumed.
TEST_F(Sounds, APausedEffectSourceCountsAsIdle) {
  sm().PlaySound(SoundType::SOUND_PassStage, 1, false);
  sm().PauseAllSound();
  sm().PlaySound(SoundType::SOUND_Create, 1, false);
  ASSERT_EQ(sm().EffectSources().size(), 1u);
  EXPECT_EQ(Effect(0)->clip->path(), "Sounds/Blip");
}

// Music requested while the switch is off is not remembered, so turning the switch on later has
// nothing to start.
TEST_F(Sounds, MusicOffThenPlayBgMusicCreatesNoSourceAndMusicOnPlaysNothing) {
  sm().MusicState(false);
  sm().PlayBgMusic(SoundType::BGM_Music, 1, true);
  EXPECT_EQ(sm().MusicSource(), nullptr);
  ASSERT_NE(sm().SoundRoot(), nullptr);  // the root is still made
  sm().MusicState(true);
  Frames(2);
  EXPECT_EQ(sm().MusicSource(), nullptr);
  EXPECT_EQ(audio().playingCount(), 0);
  EXPECT_TRUE(sm().MusicState());
}

TEST_F(Sounds, SwitchingMusicOffAndOnStopsItAndPlaysItAgain) {
  sm().PlayBgMusic(SoundType::BGM_Music, 0.1f, false);
  AudioSource* music = sm().MusicSource();
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_TRUE(music->loop);  // from the row, not the caller
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  Frames(30);
  sm().MusicState(false);
  EXPECT_FALSE(music->isPlaying());
  sm().MusicState(true);
  EXPECT_TRUE(music->isPlaying());
  // Switching reuses the same source, so pointers to it stay good across off and on.
  EXPECT_EQ(sm().MusicSource(), music);
}

TEST_F(Sounds, AdPauseAndResultPauseAndResumeTheMusicWhereItWas) {
  sm().PlayBgMusic(SoundType::BGM_Music, 1, true);
  AudioSource* music = sm().MusicSource();
  ASSERT_NE(music, nullptr);
  Frames(30);
  sm().PauseBgMusic();
  EXPECT_TRUE(music->isPaused());
  // Thirty frames are about half a second, within the one-second tune. Had the position moved on
  // during the next thirty, the comparison below would fail.
  const float at = music->time();
  EXPECT_GT(at, 0.4f);
  Frames(30);
  // Without arguments the call resumes the paused source; it does not start the tune over.
  sm().PlayBgMusic();
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FLOAT_EQ(music->time(), at);
}

// The switch stops the music rather than pausing it, and the pause and resume calls then leave it
// stopped.
TEST_F(Sounds, WithMusicOffTheAdCallsDoNothing) {
  sm().PlayBgMusic(SoundType::BGM_Music, 1, true);
  AudioSource* music = sm().MusicSource();
  ASSERT_NE(music, nullptr);
  sm().MusicState(false);
  sm().PauseBgMusic();
  EXPECT_FALSE(music->isPaused());
  sm().PlayBgMusic();
  EXPECT_FALSE(music->isPlaying());
}

TEST_F(Sounds, EffectsOffPlaysNothingButMakesTheSoundRoot) {
  sm().SoundState(false);
  sm().PlaySound(SoundType::SOUND_PassStage, 1, false);
  EXPECT_TRUE(sm().EffectSources().empty());
  ASSERT_NE(sm().SoundRoot(), nullptr);
  EXPECT_EQ(sm().SoundRoot()->name(), "SoundAndMusic");
  EXPECT_EQ(audio().playingCount(), 0);
}

TEST_F(Sounds, SwitchesAreOnAgainInANewRun) {
  sm().SoundState(false);
  sm().MusicState(false);
  Restart();
  EXPECT_TRUE(sm().SoundState());
  EXPECT_TRUE(sm().MusicState());
  // Playing a sound shows that the switch works again, beyond what its getter says.
  sm().PlaySound(SoundType::SOUND_PassStage, 1, false);
  EXPECT_EQ(audio().playingCount(), 1);
}

TEST_F(Sounds, SourcesLiveOnOneRootThatSurvivesSceneLoads) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  sm().PlayBgMusic(SoundType::BGM_Music, 1, true);
  // This effect loops, as does the music, so neither can fall silent just by reaching its end
  // during the load.
  sm().PlaySound(SoundType::SOUND_PassStage, 1, false);
  GameObject* root = sm().SoundRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(sm().MusicSource()->gameObject(), root);
  EXPECT_EQ(Effect(0)->gameObject(), root);
  rt().LoadScene(1);
  Frames(2);
  ASSERT_EQ(rt().activeSceneIndex(), 1);
  EXPECT_EQ(sm().SoundRoot(), root);
  ASSERT_NE(sm().MusicSource(), nullptr);
  EXPECT_TRUE(sm().MusicSource()->isPlaying());
  EXPECT_TRUE(Effect(0)->isPlaying());
}

// The destroyed root took its source along. The next effect builds a new root and source, and the
// count of one shows that nothing old still plays.
TEST_F(Sounds, ADestroyedRootIsMadeAgain) {
  sm().PlaySound(SoundType::SOUND_Death, 1, false);
  Destroy(sm().SoundRoot());
  Frames(1);
  EXPECT_EQ(sm().SoundRoot(), nullptr);
  sm().PlaySound(SoundType::SOUND_Death, 1, false);
  ASSERT_NE(sm().SoundRoot(), nullptr);
  EXPECT_EQ(audio().playingCount(), 1);
}

TEST_F(Sounds, VolumesStopPauseAndPlayOverEverySource) {
  sm().PlayBgMusic(SoundType::BGM_Music, 1, true);
  sm().PlaySound(SoundType::SOUND_PassStage, 1, false);
  sm().PlaySound(SoundType::SOUND_PassStage, 1, false);
  sm().ChangeAllSoundVolume(0.25f);
  sm().ChangeBgMusicVolume(0.75f);
  // Read after the music volume was changed too, so it also shows that ChangeBgMusicVolume()
  // leaves the effects alone.
  EXPECT_FLOAT_EQ(Effect(0)->volume, 0.25f);
  EXPECT_FLOAT_EQ(Effect(1)->volume, 0.25f);
  EXPECT_FLOAT_EQ(sm().MusicSource()->volume, 0.75f);
  sm().PauseAllSound();
  EXPECT_EQ(audio().playingCount(), 0);
  sm().PlayAllSound();
  // One music source and two effects: pausing and playing all covers both kinds.
  EXPECT_EQ(audio().playingCount(), 3);
  // Kept beforehand, because StopAllSound() empties the list through which the source is reached.
  AudioSource* first = Effect(0);
  sm().StopAllSound();
  EXPECT_EQ(audio().playingCount(), 0);
  EXPECT_TRUE(sm().EffectSources().empty());
  EXPECT_NE(first->gameObject(), nullptr);  // forgotten, not destroyed
}

// Turning effects off does not silence one already playing, and StopAllSound() then neither stops
// nor forgets it. PauseAllSound() still works, but PlayAllSound() will not undo it while the
// switch is off.
TEST_F(Sounds, WithEffectsOffStopAndPlayAllDoNothing) {
  sm().PlaySound(SoundType::SOUND_PassStage, 1, false);
  sm().SoundState(false);
  sm().StopAllSound();
  EXPECT_EQ(sm().EffectSources().size(), 1u);
  EXPECT_EQ(audio().playingCount(), 1);
  sm().PauseAllSound();  // consults no switch
  EXPECT_EQ(audio().playingCount(), 0);
  sm().PlayAllSound();
  EXPECT_EQ(audio().playingCount(), 0);
}

}  // namespace
}  // namespace pel::test
