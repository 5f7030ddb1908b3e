/*
 * Checks how settings assets and single instances are found, made, kept and dropped. The cases run
 * with three sets of resources: none at all, this folder's test content, and the game's own files,
 * so the same accessors give zeros, known test rows or the authored values. Instances belong to a
 * runtime, which is why some cases call Restart() and expect a fresh start. Failures inside the
 * services show up as log lines, so several cases read the fixture's log beside the returned
 * values.
 */
#include <gtest/gtest.h>

#include <string>

#include "ServicesTest.h"
#include "engine/core/Runtime.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "services/GameConfig.h"
#include "services/HintConfig.h"
#include "services/PelmoraSetting.h"
#include "services/Singleton.h"
#include "services/SingletonMB.h"
#include "services/SingletonSO.h"

namespace servicetest {
// A component kept single by SingletonMB.
class Tracker : public SingletonMB<Tracker> {};
// A plain single instance that counts how often it is made.
class Counter : public Singleton<Counter> {
 public:
  // Tells a kept instance from a new one: a case sets it to 7 and reads 0 again after a restart.
  int value = 0;
  // Static, so it outlives the instances and a runtime restart does not reset it; a case that
  // counts must zero it first.
  static inline int made = 0;

 private:
  // The constructor is private, so the base template needs this friendship to make the instance.
  friend class Singleton<Counter>;
  Counter() { ++made; }
};
}  // namespace servicetest

namespace pel::test {
namespace {

using Pelmora::GameConfig;
using Pelmora::PelmoraSetting;
using servicetest::Counter;
using servicetest::Tracker;

// Counted in the log as exact text, so the two spaces before the dash matter.
const char* kDuplicateMessage =
    "[SingletonMB] Something went really wrong  - there should never be more than 1 singleton! Reopening the scene "
    "might fix it.";

using SettingsWithoutResource = ServicesWithoutSettingsTest;

// Without a resource the accessor still returns a usable object: debug mode on, numbers zero,
// references empty.
TEST_F(SettingsWithoutResource, MissingPelmoraSettingGivesTheEmptyAssetInDebugMode) {
  EXPECT_FALSE(PelmoraSetting::IsExistInstance());
  // The checks on both sides of this access show that the access makes the instance and that
  // IsExistInstance() only looks.
  PelmoraSetting& s = PelmoraSetting::instance();
  EXPECT_TRUE(PelmoraSetting::IsExistInstance());
  EXPECT_TRUE(s.IsDebugMode());
  EXPECT_EQ(s.GetCurFVCheckPointTime(), 0);
  EXPECT_EQ(s.GetCurDistanceLastRVTime(), 0);
  EXPECT_EQ(s.GetCurDistanceLastFVTime(), 0);
  EXPECT_EQ(s.GetCurHint1RVTime(), 0);
  EXPECT_EQ(s.GetCurChangeBannerTime(), 0);
  EXPECT_EQ(s.GetBlockVanishTime(), 0);
  EXPECT_EQ(s.GetCreateBlockTime(), 0);
  EXPECT_EQ(s.GetCreateBlockHight(), 0);
  EXPECT_EQ(s.GetHintBoxColliderSize(), 0);
  EXPECT_EQ(s.GetAdVideoCDTime(), 0);
  EXPECT_FALSE(s.StageHint);
  EXPECT_FALSE(s.mainBlock);
  EXPECT_FALSE(s.GetDottedLineMat());
  EXPECT_FALSE(s.GetBlockVanishObject());
  EXPECT_TRUE(log_->Contains("PelmoraSetting"));  // the missing resource is reported
  EXPECT_EQ(&PelmoraSetting::instance(), &s);
}

// Unlike PelmoraSetting, a missing GameConfig gives null, and the failure is not remembered, so
// callers must test the pointer at each access.
TEST_F(SettingsWithoutResource, MissingGameConfigIsTriedAgainOnEveryAccess) {
  EXPECT_EQ(GameConfig::Inst(), nullptr);
  // The count is taken as a baseline because one access may log more than one line; only its
  // growth on the next access is checked.
  const int reports = log_->Count("Vantu/GameConfig");
  EXPECT_GE(reports, 1);
  EXPECT_EQ(GameConfig::Inst(), nullptr);
  EXPECT_GT(log_->Count("Vantu/GameConfig"), reports);
}

TEST_F(SettingsWithoutResource, SettingsAssetsStartOverWithEachRuntime) {
  PelmoraSetting::instance();
  EXPECT_TRUE(PelmoraSetting::IsExistInstance());
  Restart();
  EXPECT_FALSE(PelmoraSetting::IsExistInstance());
}

// Needs no fixture, since the name is worked out from the text alone. The part after the first
// "::" is taken, up to the next one: "A::B::C" gives "B", not the class name "C", and a name
// without "::" is returned whole.
TEST(SettingsNames, ResourceNameIsTheClassNameOfAOneLevelNamespace) {
  EXPECT_EQ(PelmoraSetting::ResourceName(), "PelmoraSetting");
  EXPECT_EQ(SettingsResourceName("Pelmora::PelmoraSetting"), "PelmoraSetting");
  EXPECT_EQ(SettingsResourceName("A::B::C"), "B");
  EXPECT_EQ(SettingsResourceName("Plain"), "Plain");
}

using Settings = ServicesTest;

// The sound type's value is the row index. SOUND_PassStage therefore yields row 3, although that
// row's own type field says BGM_Music.
TEST_F(Settings, GameConfigRowsAreLookedUpByPositionWhateverTheirTypeSays) {
  // The test table's rows carry their type fields in reverse order.
  GameConfig* config = GameConfig::Inst();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(GameConfig::Inst(), config);
  // Must stop the case on failure, because row 3 is indexed below.
  ASSERT_EQ(config->soundConfigs.size(), 4u);
  const SoundConfig* pass = config->GetAudioClip(SoundType::SOUND_PassStage);
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass, &config->soundConfigs[3]);
  EXPECT_EQ(pass->type, SoundType::BGM_Music);
  EXPECT_FLOAT_EQ(pass->volume, 0.8f);
  EXPECT_EQ(config->GetAudioClip(SoundType::BGM_Music), &config->soundConfigs[0]);
  EXPECT_FALSE(config->IsDebugMode());
}

TEST_F(Settings, AShortSoundTableIsReportedNotRead) {
  // A local object, so cutting its table to two rows leaves the shared asset alone. SOUND_Death
  // needs row 2, one past the end, and gives null with a report; SOUND_Create needs row 1, the
  // last one, and is still found.
  GameConfig config;
  config.soundConfigs.resize(2);
  EXPECT_EQ(config.GetAudioClip(SoundType::SOUND_Death), nullptr);
  EXPECT_TRUE(log_->Contains("the sound table has no row 2"));
  EXPECT_NE(config.GetAudioClip(SoundType::SOUND_Create), nullptr);
}

// The first level lists three patterns and gives 0.2 for wave 2. The second has no entry for wave
// 1 and falls back to the tuning asset.
TEST_F(Settings, HintSizesComeFromTheLevelsPatternListElseFromTheSetting) {
  GameConfig* config = GameConfig::Inst();
  ASSERT_NE(config, nullptr);
  ASSERT_EQ(config->hintConfigs.size(), 2u);
  HintConfig& level1 = config->hintConfigs[0];
  EXPECT_FLOAT_EQ(level1.GetWaveHintSize(2), 0.2f);
  ASSERT_EQ(level1.PatternList().size(), 3u);
  EXPECT_EQ(level1.PatternList()[0].order, 1);
  EXPECT_EQ(level1.PatternList()[2].order, 3);
  ASSERT_NE(level1.GetWaveHintConfig(1), nullptr);
  EXPECT_TRUE(level1.GetWaveHintConfig(1)->IsEnable());
  // Wave 4 lies beyond the three listed patterns, so the lookup gives null rather than the nearest
  // entry.
  EXPECT_EQ(level1.GetWaveHintConfig(4), nullptr);
  // No entry: the tuning asset's offset (the game's, 0.3).
  EXPECT_FLOAT_EQ(config->hintConfigs[1].GetWaveHintSize(1), PelmoraSetting::instance().GetHintBoxColliderSize());
  // Rules out a hollow match above: with the setting missing, both sides could be 0 and still be
  // equal.
  EXPECT_GT(config->hintConfigs[1].GetWaveHintSize(1), 0.0f);
  WaveHintConfig fresh;
  EXPECT_FLOAT_EQ(fresh.hintSize, 0.3f);
  EXPECT_FALSE(fresh.isEnable);
}

// ---------------------------------------------------------------- single instances

using SingleInstances = ServicesTest;

TEST_F(SingleInstances, APlainSingletonIsMadeOnceAndStartsOverWithEachRuntime) {
  // The count may hold instances made earlier in the same process.
  Counter::made = 0;
  Counter::instance().value = 7;
  EXPECT_EQ(&Counter::instance(), &Counter::instance());
  EXPECT_EQ(Counter::instance().value, 7);
  EXPECT_EQ(Counter::made, 1);
  Restart();
  EXPECT_EQ(Counter::instance().value, 0);
  // The second instance is made by the access after the restart, so exactly one is added to the
  // count.
  EXPECT_EQ(Counter::made, 2);
}

// Adding the components registers neither of them. The first instance() call does the search,
// finds two and logs; later calls use the remembered one and stay silent. Which of the two wins is
// left open.
TEST_F(SingleInstances, ComponentSingletonWithTwoCandidatesLogsOnceAndKeepsOne) {
  Tracker* a = rt().CreateObject("a")->AddComponent<Tracker>();
  Tracker* b = rt().CreateObject("b")->AddComponent<Tracker>();
  EXPECT_FALSE(Tracker::IsExistInstance());
  Tracker* got = Tracker::instance();
  EXPECT_TRUE(got == a || got == b);
  EXPECT_EQ(log_->Count(kDuplicateMessage), 1);
  EXPECT_EQ(Tracker::instance(), got);
  EXPECT_EQ(Tracker::instance(), got);
  EXPECT_EQ(log_->Count(kDuplicateMessage), 1);
  EXPECT_TRUE(Tracker::IsExistInstance());
}

TEST_F(SingleInstances, ComponentSingletonWithNoneMakesOneObjectThatSurvivesASceneLoad) {
  // A first scene must be active, so that loading the second one really replaces something.
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Tracker* made = Tracker::instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject()->name(), "_servicetest::Tracker");
  EXPECT_EQ(Tracker::instance(), made);
  rt().LoadScene(1);
  // The requested load is carried out by a frame, unlike LoadSceneNow() above.
  Frames(1);
  ASSERT_EQ(rt().activeSceneIndex(), 1);
  EXPECT_EQ(Tracker::instance(), made);
  // Counting by name catches a second holder that a comparison of pointers alone would miss.
  int holders = 0;
  rt().ForEachObject([&](GameObject* o) { holders += o->name() == "_servicetest::Tracker"; });
  EXPECT_EQ(holders, 1);
  EXPECT_FALSE(log_->Contains(kDuplicateMessage));
}

TEST_F(SingleInstances, ComponentSingletonIsLookedUpAgainOnceItsComponentIsGone) {
  Tracker* first = Tracker::instance();
  Destroy(first->gameObject());
  // The frame lets the destruction take effect before the instance is asked for again.
  Frames(1);
  EXPECT_FALSE(Tracker::IsExistInstance());
  Tracker* second = Tracker::instance();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Tracker::IsExistInstance());
}

// ---------------------------------------------------------------- the game's authored values

using AuthoredSettings = AuthoredContentTest;

TEST_F(AuthoredSettings, TuningValuesSuitTheirConsumers) {
  PelmoraSetting& s = PelmoraSetting::instance();
  // Checked right after the first access, so an asset that failed to load with an error is caught
  // before its values are judged.
  EXPECT_EQ(log_->CountLevel(LogLevel::Error), 0);
  EXPECT_FLOAT_EQ(s.GetCurHint1RVTime(), 30.0f);
  for (int cooldown :
       {s.GetCurFVCheckPointTime(), s.GetCurDistanceLastRVTime(), s.GetCurDistanceLastFVTime(), s.GetAdVideoCDTime()}) {
    EXPECT_GE(cooldown, 10);
    EXPECT_LT(cooldown, 100);
  }
  for (float period : {s.GetBlockVanishTime(), s.GetCreateBlockTime()}) {
    EXPECT_GE(period, 1.0f);
    EXPECT_LE(period, 3.0f);
  }
  EXPECT_GT(s.GetHintBoxColliderSize(), 0.0f);
  EXPECT_GT(s.GetCurChangeBannerTime(), 0.0f);
  EXPECT_GT(s.GetCreateBlockHight(), 0.0f);
  // An assertion, because the next line reads through this reference.
  ASSERT_TRUE(s.GetDottedLineMat());
  EXPECT_TRUE(s.GetDottedLineMat()->dotted);
  ASSERT_TRUE(s.GetBlockVanishObject());
  // Its copies carry the particle emitter the blocks vanish with.
  GameObject* effect = rt().Instantiate(*s.GetBlockVanishObject().asset);
  ASSERT_NE(effect, nullptr);
  EXPECT_NE(effect->GetComponentInChildren<ParticleSystem>(true), nullptr);
}

TEST_F(AuthoredSettings, SoundTableHasOneRowPerSoundTypeInOrderWithItsClip) {
  GameConfig* config = GameConfig::Inst();
  ASSERT_NE(config, nullptr);
  ASSERT_EQ(config->soundConfigs.size(), 4u);
  // Lookup goes by position, so the authored rows must follow this order for each type to get its
  // own sound.
  const SoundType order[] = {SoundType::BGM_Music, SoundType::SOUND_Create, SoundType::SOUND_Death,
                             SoundType::SOUND_PassStage};
  for (int i = 0; i < 4; ++i) {
    const SoundConfig& row = config->soundConfigs[static_cast<std::size_t>(i)];
    EXPECT_EQ(row.type, order[i]) << "row " << i;
    ASSERT_TRUE(row.audioClip) << "row " << i;
    EXPECT_GT(row.volume, 0.0f);
    EXPECT_LE(row.volume, 1.0f);
    // Row 0 is the music; an effect that looped would never free its source.
    EXPECT_EQ(row.loop, i == 0) << "only the music loops";
  }
  // A tune to loop and three short effects.
  EXPECT_GT(config->soundConfigs[0].audioClip->length(), 8.0f);
  for (int i = 1; i < 4; ++i) EXPECT_LT(config->soundConfigs[static_cast<std::size_t>(i)].audioClip->length(), 3.0f);
  EXPECT_EQ(log_->CountLevel(LogLevel::Error), 0);
}

}  // namespace
}  // namespace pel::test
