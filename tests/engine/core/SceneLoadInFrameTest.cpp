// Scene loads asked for from inside a frame: a LoadScene from Update takes effect at the end of
// that frame, LoadSceneNow is refused there, and in both cases every component that outlives
// the load is updated exactly once in every frame.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "Probe.h"
#include "engine/core/Runtime.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

// Counts its updates frame by frame.
class FrameCounter : public Component {
 public:
  std::map<long long, int> updatesInFrame;
  void Update() override { ++updatesInFrame[Runtime::Current().frameCount()]; }
};

// In frame atFrame, asks for scene `scene` from its Update, later or now.
class SceneSwitcher : public FrameCounter {
 public:
  long long atFrame = 0;
  int scene = 1;
  bool now = false;
  bool answer = true;
  void Update() override {
    FrameCounter::Update();
    if (Runtime::Current().frameCount() != atFrame) return;
    if (now) answer = Runtime::Current().LoadSceneNow(scene);
    else Runtime::Current().LoadScene(scene);
  }
};

class SceneLoadInFrame : public EngineTest {
 protected:
  std::string ResourceArea() override { return "core"; }

  // Scene 0 first, so its object sits before the survivors in the update list (a load that
  // compacted the list in the middle of the walk would shift every survivor behind the
  // switcher: one skipped, the last one updated twice).
  void Build(bool now) {
    ASSERT_TRUE(rt().LoadSceneNow(0));
    for (int i = 0; i < 6; ++i) {
      GameObject* o = rt().CreateObject("Survivor");
      rt().DontDestroyOnLoad(o);
      if (i == 1) {
        switcher = o->AddComponent<SceneSwitcher>();
        switcher->atFrame = 3;
        switcher->now = now;
        survivors.emplace_back(switcher);
      } else {
        survivors.emplace_back(o->AddComponent<FrameCounter>());
      }
    }
    Frames(1);  // starts
  }

  void ExpectEverySurvivorUpdatedOncePerFrame(long long from, long long to) {
    for (std::size_t i = 0; i < survivors.size(); ++i) {
      ASSERT_TRUE(survivors[i]) << "survivor " << i;
      for (long long f = from; f <= to; ++f) {
        auto it = survivors[i]->updatesInFrame.find(f);
        EXPECT_EQ(it == survivors[i]->updatesInFrame.end() ? 0 : it->second, 1)
            << "survivor " << i << " in frame " << f;
      }
    }
  }

  SceneSwitcher* switcher = nullptr;
  std::vector<Handle<FrameCounter>> survivors;
};

TEST_F(SceneLoadInFrame, ALoadAskedForInUpdateTakesEffectAtTheEndOfThatFrame) {
  Build(false);
  Frames(1);  // frame 2
  Handle<GameObject> menu(rt().FindWithTag("menu"));
  ASSERT_TRUE(menu);
  Frames(1);  // frame 3: the switcher asks
  EXPECT_FALSE(menu) << "the old scene is gone after the frame";
  EXPECT_EQ(rt().activeSceneIndex(), 1);
  EXPECT_EQ(rt().FindObjectsOfType<FrameCounter>().size(), survivors.size());
  Frames(3);
  ExpectEverySurvivorUpdatedOncePerFrame(2, 6);
}

TEST_F(SceneLoadInFrame, LoadSceneNowInAFrameIsRefusedAndChangesNothing) {
  Build(true);
  Frames(1);
  Handle<GameObject> menu(rt().FindWithTag("menu"));
  const std::size_t objects = rt().objectCount();
  Frames(1);  // frame 3: the switcher asks now
  EXPECT_FALSE(switcher->answer);
  EXPECT_TRUE(log_->Contains(
      "[Scene] LoadSceneNow(1) refused: a frame is running; LoadScene loads it at the end of the frame"));
  EXPECT_TRUE(menu);
  EXPECT_EQ(rt().activeSceneIndex(), 0);
  EXPECT_EQ(rt().objectCount(), objects);
  Frames(2);
  ExpectEverySurvivorUpdatedOncePerFrame(2, 5);
}

// Engine calls from a worker thread are a programming error that the one main-thread check
// stops at once, naming the call and the fix.
using MainThreadDeathTest = SceneLoadInFrame;

TEST_F(MainThreadDeathTest, EngineCallsFromAnotherThreadAreStoppedByName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::thread worker([&] { rt().CreateObject("from a worker"); });
        worker.join();
      },
      "Runtime::CreateObject called off the main thread; hand the work back with Runtime::PostToMainThread");
  EXPECT_DEATH(
      {
        std::thread worker([&] { rt().LoadScene(1); });
        worker.join();
      },
      "Runtime::LoadScene called off the main thread");
}

}  // namespace
}  // namespace pel::test
