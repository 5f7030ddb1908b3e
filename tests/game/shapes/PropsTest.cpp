/*
 * Drives the falling-block spawner, the tutorial line and the camera sizing inside a running
 * engine, stepped frame by frame and checked through the scene graph, the log and the trace. The
 * block tests set up the services, call Begin, step frames and read the children of the Blocks
 * parent, so their results hang on frame counts at 60 frames per second. Exit stops only the
 * spawner; blocks already made run on their own timers to the burst and the removal. Restart
 * begins a new run in which services are set up again, while saved preferences carry over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/GameEntry.h"
#include "game/hints/MainBlock.h"
#include "game/shapes/BlockItem.h"
#include "game/shapes/BlockManager.h"
#include "game/shapes/OnlickLine.h"
#include "services/PelmoraSetting.h"
#include "support/EngineTest.h"

namespace {

using Pelmora::BlockManager;

// At 60 frames per second 0.5 s gives 30 frames and 2 s gives 120, so these numbers must change
// together with the test tuning. A block lives through four spawn periods before it bursts.
constexpr int kSpawnFrames = 30;    // the test tuning spawns every 0.5 s
constexpr int kVanishFrames = 120;  // and lets a block live 2 s

// Test tuning and three block templates under tests/resources/props.
class PropsTest : public pel::test::EngineTest {
 protected:
  std::string ResourceArea() override { return "props"; }
  // The size is read when the runtime starts, so a test that changes the screen members needs a
  // Restart before the change shows.
  pel::RuntimeOptions Options() override {
    pel::RuntimeOptions o = EngineTest::Options();
    o.screenWidth = screenWidth_;
    o.screenHeight = screenHeight_;
    return o;
  }
  // What start-up gives the blocks: the entry component, the timers and the block table.
  void StartServices() {
    Pelmora::GameEntry::Init();
    // The table must be in place before Begin, which starts no spawner when the first entry is
    // missing.
    Pelmora::PelmoraSetting::instance().mainBlock = MainBlock::Load();
  }
  BlockManager& Blocks() { return BlockManager::instance(); }
  // The names of the blocks under "Blocks", in creation order (vanish effects left out).
  std::vector<std::string> BlockNames() {
    // A burst block is still listed until it is removed, because the filter asks for a BlockItem
    // and not whether the object is active. Without a parent the list is empty.
    std::vector<std::string> names;
    if (pel::GameObject* parent = Blocks().BlocksParent())
      for (pel::GameObject* child : parent->transform().children())
        if (child->GetComponent<Pelmora::BlockItem>()) names.push_back(child->name());
    return names;
  }
  // Null when there is no parent or no block. The pointer is raw, so a caller that steps past the
  // block's removal has to hold it in a Handle.
  pel::GameObject* LastBlock() {
    pel::GameObject* last = nullptr;
    if (pel::GameObject* parent = Blocks().BlocksParent())
      for (pel::GameObject* child : parent->transform().children())
        if (child->GetComponent<Pelmora::BlockItem>()) last = child;
    return last;
  }

  int screenWidth_ = 720, screenHeight_ = 1280;
};

TEST_F(PropsTest, BlocksComeFromTheTemplatesInTurnAtTheSpawnHeightBehindTheMenu) {
  StartServices();
  Blocks().Begin();
  EXPECT_TRUE(Blocks().IsRunning());
  Frames(kSpawnFrames - 2);
  EXPECT_TRUE(BlockNames().empty()) << "the first block falls one period after the start";
  Frames(2);
  ASSERT_EQ(BlockNames().size(), 1u);
  // This reaches frame 120, with spawns near 30, 60, 90 and 120, so the fourth block wraps round
  // to the first template. The oldest bursts only near 150, so all four are still present.
  Frames(3 * kSpawnFrames);
  const std::vector<std::string> expected = {"BlockA", "BlockB", "BlockC", "BlockA"};
  ASSERT_EQ(BlockNames(), expected);
  EXPECT_EQ(Blocks().BlocksParent()->name(), "Blocks");

  pel::GameObject* block = LastBlock();
  const pel::Vec3 p = block->transform().localPosition();
  EXPECT_FLOAT_EQ(p.x, -1.5f) << "x from the template";
  EXPECT_FLOAT_EQ(p.y, 6.0f) << "every block starts at the spawn height";
  EXPECT_FLOAT_EQ(p.z, 0.0f);
  EXPECT_EQ(block->GetComponent<pel::MeshRenderer>()->sortingOrder, -2);
  EXPECT_EQ(block->GetComponentInChildren<pel::SpriteRenderer>()->sortingOrder, -1);
}

TEST_F(PropsTest, BeginTwiceRunsOneSpawnerAndExitThenBeginStartsAgainFromTheFirstTemplate) {
  StartServices();
  Blocks().Begin();
  Blocks().Begin();
  Frames(kSpawnFrames + 1);
  EXPECT_EQ(BlockNames().size(), 1u) << "one spawner, one block per period";
  Frames(kSpawnFrames);
  ASSERT_EQ(BlockNames(), (std::vector<std::string>{"BlockA", "BlockB"}));

  Blocks().Exit();
  EXPECT_FALSE(Blocks().IsRunning());
  // This ends at frame 151, just after the first block, made near 30, has burst. It still counts
  // as one of the two, since its removal is due only near 270.
  Frames(3 * kSpawnFrames);
  EXPECT_EQ(BlockNames().size(), 2u) << "stopped";

  Blocks().Begin();
  Frames(kSpawnFrames + 1);
  ASSERT_EQ(BlockNames().size(), 3u);
  EXPECT_EQ(BlockNames().back(), "BlockA");
}

TEST_F(PropsTest, WithoutBlockDataNoSpawnerStartsAndTheNextBeginTriesAgain) {
  StartServices();
  auto table = Pelmora::PelmoraSetting::instance().mainBlock;
  Pelmora::PelmoraSetting::instance().mainBlock = std::make_shared<MainBlock>();
  Blocks().Begin();
  EXPECT_FALSE(Blocks().IsRunning());
  EXPECT_TRUE(log_->Contains("no entry \"0\""));
  Frames(2 * kSpawnFrames);
  EXPECT_TRUE(BlockNames().empty());
  Pelmora::PelmoraSetting::instance().mainBlock = table;
  // The failed Begin must leave the manager not running, or this call would be ignored like the
  // repeated Begin in the test above.
  Blocks().Begin();
  EXPECT_TRUE(Blocks().IsRunning());
}

TEST_F(PropsTest, ABlockBurstsAfterTheVanishTimeAndIsGoneWithItsEffectAfterTheSameAgain) {
  StartServices();
  Blocks().Begin();
  Frames(kSpawnFrames);
  // The handle turns false once the object is destroyed, which lets the checks below ask about a
  // block that may be gone.
  pel::Handle<pel::GameObject> block = LastBlock();
  ASSERT_TRUE(block);
  Blocks().Exit();
  auto* item = block->GetComponent<Pelmora::BlockItem>();

  // The burst is due near 120 frames after the spawn: this stops at 114, and the 8 frames below
  // reach 122.
  Frames(kVanishFrames - 6);
  EXPECT_TRUE(block->activeSelf()) << "still falling";
  EXPECT_EQ(item->particle(), nullptr);
  Frames(8);
  ASSERT_TRUE(block);
  EXPECT_FALSE(block->activeSelf()) << "hidden at the burst";
  pel::Handle<pel::ParticleSystem> effect = item->particle();
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->emissionShape.get(), block->GetComponent<pel::MeshRenderer>()) << "bursts from the block's shape";
  // The effect's emitter sits on a child of its root (Props/NestedVanish).
  pel::Handle<pel::GameObject> effectRoot = effect->transform().parent()->gameObject();
  EXPECT_EQ(effectRoot->name(), "NestedVanish");
  EXPECT_EQ(effectRoot->transform().parent()->gameObject(), Blocks().BlocksParent());

  // Counted from the spawn this reaches 236 and the last step 244, on either side of the removal
  // due near 240.
  Frames(kVanishFrames - 6);
  EXPECT_TRUE(block);
  EXPECT_TRUE(effect);
  Frames(8);
  EXPECT_FALSE(block) << "removed the vanish time after the burst";
  EXPECT_FALSE(effect) << "together with its effect";
  EXPECT_FALSE(effectRoot) << "the effect's root too, not only its emitter";
}

TEST_F(PropsTest, BlocksLeaveWithTheirSceneAndTheNextSpawnerMakesANewParent) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  StartServices();
  Blocks().Begin();
  Frames(2 * kSpawnFrames + 1);
  ASSERT_EQ(BlockNames().size(), 2u);
  Blocks().Exit();
  // The load is carried out in the next frame, so the blocks are gone only after the step below.
  rt().LoadScene(0);
  Frames(1);
  EXPECT_EQ(Blocks().BlocksParent(), nullptr) << "the blocks went with the scene";
  // 62 frames have run, so this reaches 302. The blocks made near 30 and 60 would have been
  // removed near 270 and 300, so every burst and removal time has passed.
  Frames(2 * kVanishFrames);  // their timers were cancelled: nothing fires on a gone block
  Blocks().Begin();
  Frames(kSpawnFrames + 1);
  ASSERT_NE(Blocks().BlocksParent(), nullptr);
  EXPECT_EQ(BlockNames(), (std::vector<std::string>{"BlockA"}));
}

TEST_F(PropsTest, TheTutorialLineGoesForGoodOnceTapped) {
  StartServices();
  ASSERT_TRUE(rt().LoadSceneNow(2));
  Frames(2);
  pel::GameObject* line = rt().FindByPath("TutorialLine");
  pel::GameObject* text = rt().FindByPath("TutorialLine/TutorialCanvas");
  ASSERT_TRUE(line && text);
  EXPECT_TRUE(line->activeInHierarchy());
  EXPECT_TRUE(text->activeInHierarchy());

  // Capture starts just before the tap, so the single sound counted below can only come from it.
  pel::ScopedTraceCapture trace;
  const pel::Vec2 at = pel::Camera::main()->WorldToScreenPoint(pel::Vec2{0.5f, -1.0f});
  pel::Input::Press(at);
  Frames(1);
  pel::Input::Release(at);
  Frames(1);
  EXPECT_TRUE(pel::Prefs::HasKey(OnlickLine::lickKey));
  EXPECT_FALSE(line->activeSelf());
  EXPECT_FALSE(text->activeInHierarchy());
  ASSERT_EQ(trace.OfKind("sound").size(), 1u);
  EXPECT_EQ(trace.OfKind("sound")[0].Text("clip"), "Sounds/Death");
  const auto effects = rt().FindObjectsOfType<pel::ParticleSystem>();
  ASSERT_EQ(effects.size(), 1u) << "the line bursts";
  EXPECT_EQ(effects[0]->emissionShape.get(), line->GetComponent<pel::MeshRenderer>());

  // The objects found above belong to the old run, so the line is looked up again. The saved key
  // survives and keeps the line hidden.
  Restart();
  StartServices();
  ASSERT_TRUE(rt().LoadSceneNow(2));
  Frames(2);
  line = rt().FindByPath("TutorialLine");
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->activeSelf()) << "a later run never shows it";
  EXPECT_FALSE(rt().FindByPath("TutorialLine/TutorialCanvas")->activeSelf());
}

TEST_F(PropsTest, CameraSizeFollowsTheScreensAspect) {
  struct Case {
    int width, height;
    float size;
  };
  // The aspects are 0.46, 0.5, 0.56 and 0.75. Only the narrowest gets the larger size, so the
  // switch lies above 0.46 and no higher than 0.5.
  const Case cases[] = {{460, 1000, 6.0f}, {500, 1000, 5.5f}, {560, 1000, 5.5f}, {750, 1000, 5.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    screenWidth_ = c.width;
    screenHeight_ = c.height;
    Restart();
    ASSERT_TRUE(rt().LoadSceneNow(0));
    ASSERT_NE(pel::Camera::main(), nullptr);
    EXPECT_FLOAT_EQ(pel::Camera::main()->aspect(), float(c.width) / float(c.height));
    EXPECT_FLOAT_EQ(pel::Camera::main()->orthographicSize, 5.0f) << "the authored size until the first frame";
    Frames(1);
    EXPECT_FLOAT_EQ(pel::Camera::main()->orthographicSize, c.size);
  }
}

}  // namespace
