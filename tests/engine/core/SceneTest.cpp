#include <gtest/gtest.h>

#include <algorithm>

#include "Probe.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Runtime.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class Ticker : public Component {
 public:
  int ticks = 0;
  bool fired = false;
  Routine FireAfter(double s) {
    co_await WaitSeconds(s);
    fired = true;
  }
};

// Destroys another object from its own OnDestroy, as game code cleaning up after itself does.
class TakesAlong : public Component {
 public:
  Handle<GameObject> other;
  Handle<Component> otherPart;
  void OnDestroy() override {
    if (GameObject* o = other.get()) Runtime::Current().Destroy(o);
    if (Component* c = otherPart.get()) Runtime::Current().Destroy(c);
  }
};

class Scenes : public EngineTest {
 protected:
  std::string ResourceArea() override { return "core"; }
  void SetUp() override {
    EngineTest::SetUp();
    Journal().clear();
  }
};

TEST_F(Scenes, LoadTakesEffectAtTheEndOfTheFrameAndReplacesTheScene) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  EXPECT_EQ(rt().activeSceneIndex(), 0);
  Handle<GameObject> menu(rt().FindWithTag("menu"));
  ASSERT_TRUE(menu);
  rt().LoadScene(1);
  EXPECT_TRUE(menu) << "a requested load waits for the end of the frame";
  Frames(1);
  EXPECT_FALSE(menu);
  EXPECT_EQ(rt().activeSceneIndex(), 1);
  GameObject* level = rt().FindWithTag("level");
  ASSERT_NE(level, nullptr);
  // References inside the scene file point into the built scene.
  EXPECT_EQ(level->GetComponent<Probe>()->target.get(), level->transform().Find("Goal")->gameObject());
  EXPECT_EQ(rt().FindByPath("Camera")->GetComponent<Probe>()->target.get(), level);
  // Built objects awake at once and start in the next frame.
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "level:Awake"), 1);
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "level:Start"), 0);
  Frames(1);
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "level:Start"), 1);
}

TEST_F(Scenes, SurvivingObjectKeepsItsPendingRoutinesAcrossALoad) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  GameObject* keeper = rt().CreateObject("keeper");
  DontDestroyOnLoad(keeper);
  auto* t = keeper->AddComponent<Ticker>();
  t->StartRoutine(t->FireAfter(1.0));
  GameObject* doomed = rt().CreateObject("doomed");
  auto* d = doomed->AddComponent<Ticker>();
  RoutineHandle dh = d->StartRoutine(d->FireAfter(1.0));
  rt().LoadScene(1);
  Frames(1);
  EXPECT_EQ(rt().FindByPath("doomed"), nullptr);
  EXPECT_FALSE(dh.IsRunning());
  EXPECT_EQ(rt().FindByPath("keeper"), keeper);
  Frames(59);
  EXPECT_TRUE(t->fired);
  // Survivors are found by tag and type with the new scene's objects.
  EXPECT_NE(rt().FindObjectOfType<Ticker>(), nullptr);
}

TEST_F(Scenes, DestructionsAskedForWhileASceneIsTornDownDoNotOutliveTheirObjects) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  // The first object marks two that the teardown frees right after it, before any flush.
  GameObject* first = rt().CreateObject("first");
  GameObject* second = rt().CreateObject("second");
  GameObject* third = rt().CreateObject("third");
  auto* along = first->AddComponent<TakesAlong>();
  along->other = second;
  along->otherPart = third->AddComponent<Ticker>();
  rt().LoadScene(1);
  Frames(2);  // the second frame flushes what the teardown marked: under ASan a stale pointer fails here
  EXPECT_EQ(rt().FindByPath("second"), nullptr);
  EXPECT_EQ(rt().FindByPath("third"), nullptr);
  EXPECT_NE(rt().FindWithTag("level"), nullptr) << "the new scene is untouched by the late flush";
}

TEST_F(Scenes, MissingSceneIsLoggedAndTheCurrentSceneStays) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  rt().LoadScene(7);
  Frames(1);
  EXPECT_TRUE(log_->Contains("[Scene] Scenes/7.json: missing; the current scene stays"));
  EXPECT_NE(rt().FindWithTag("menu"), nullptr);
  EXPECT_EQ(rt().activeSceneIndex(), 0);
}

TEST_F(Scenes, AFieldErrorInASceneLeavesTheObjectWithoutThatValue) {
  ASSERT_TRUE(rt().LoadSceneNow(2));
  GameObject* broken = rt().FindByPath("Broken");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->GetComponent<Probe>()->value, 0);
  EXPECT_TRUE(log_->Contains("[Resource] Scenes/2.json at /objects/0/components/0/value: expected an integer"));
}

}  // namespace
}  // namespace pel::test
