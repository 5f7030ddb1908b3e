// What a win shows in the game's own play scene, through the frame loop: the confetti of a first
// win is seen on screen whatever the window's shape (in a wide window the card once covered the
// bursts' places from top to bottom) and even by a player still tapping where Next pops up, and
// Next on the last level of a world shows a short world-complete card before it goes on as it
// always does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/Globals.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/Manager.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class WinFeedback : public EngineTest {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.screenWidth = width_;
    o.screenHeight = height_;
    return o;
  }
  void Started() override { LaunchRequest::Set(launch_); }

  // A new run on a fresh data folder, straight into level (1-based).
  void StartAt(int level, bool autoplay, int width = 720, int height = 1280) {
    width_ = width;
    height_ = height;
    launch_ = LaunchRequest{};
    launch_.level = level;
    launch_.autoplay = autoplay;
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
    std::filesystem::create_directories(dataDir_, ec);
    Restart();
    Localization::Get().SetLanguage(Localization::kEnglish);
    ASSERT_TRUE(rt().LoadSceneNow(0));
    Frames(2);
    ASSERT_NE(Manager::Instance(), nullptr);
  }
  bool Shown(const std::string& path) {
    GameObject* o = rt().FindByPath(path);
    return o && o->activeInHierarchy();
  }
  std::string TextOf(const std::string& path) {
    GameObject* o = rt().FindByPath(path);
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  bool Press(const std::string& path) { return EventSystem::current()->PressPath(path); }
  int StartStages(const ScopedTraceCapture& trace) {
    int n = 0;
    for (const auto& r : trace.OfKind("event")) n += r.Text("name") == "start_stage";
    return n;
  }

  int width_ = 720, height_ = 1280;
  LaunchRequest launch_;
};

// A particle counts as seen when the pixel at its centre has its colour: nothing (the card, a
// panel) is drawn over it.
TEST_F(WinFeedback, TheConfettiOfAFirstWinOfLevelOneIsSeenInAnyWindowShape) {
  struct Shape {
    int width, height;
  };
  for (Shape shape : {Shape{720, 1280}, Shape{1280, 720}, Shape{1280, 480}}) {
    SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
    StartAt(1, true, shape.width, shape.height);
    ASSERT_EQ(Prefs::GetInt("game01", 0), 0) << "a first win";
    Manager* manager = Manager::Instance();
    for (int f = 0; f < 20 * 60 && !manager->gamesHasFinished; ++f) Frames(1);
    ASSERT_TRUE(manager->gamesHasFinished) << "the autoplay draws level 1's solution";
    Frames(40);  // the first bursts are out and still in full colour

    RenderSystem::Get().RequestCapture(dataDir_ + "/win.png");
    Frames(1);
    const Surface& picture = RenderSystem::Get().frame();
    ASSERT_EQ(picture.width(), shape.width);
    const Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    int alive = 0, seen = 0;
    for (ParticleSystem* burst : rt().FindObjectsOfType<ParticleSystem>()) {
      for (const ParticleSystem::Particle& p : burst->particles()) {
        if (p.age > p.lifetime * 0.5f) continue;  // fading: its colour is mixed with what lies under it
        const Vec2 at = camera->WorldToScreenPoint(p.position);
        const int x = static_cast<int>(std::lround(at.x)), y = static_cast<int>(std::lround(at.y));
        if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) continue;
        ++alive;
        const Color c = picture.GetPixel(x, y);
        if (std::abs(c.r - p.color.r) < 0.08f && std::abs(c.g - p.color.g) < 0.08f && std::abs(c.b - p.color.b) < 0.08f)
          ++seen;
      }
    }
    EXPECT_GE(alive, 70) << "at least one whole burst is in the window";
    EXPECT_GE(seen * 2, alive) << seen << " of " << alive << " particles in the window are seen";
  }
}

// A new player who does not yet know the zone's hold keeps drawing in the middle of level 1,
// just where Next pops up with the card: those taps must not leave the level before the win
// (its confetti) is seen. Once the card has settled, a tap there is Next.
TEST_F(WinFeedback, AFingerStillDrawingWhereNextPopsUpStaysUntilTheWinIsSeen) {
  StartAt(1, false);
  ASSERT_TRUE(Press("Canvas/SkipButton"));
  Frames(1);
  ASSERT_TRUE(Manager::Instance()->gamesHasFinished);
  GameObject* next = rt().FindByPath("Canvas/AfterGameUI/Next");
  ASSERT_NE(next, nullptr);
  const Rect r = next->GetComponent<RectTransform>()->ScreenRect();
  const Vec2 at{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  auto tap = [&] {
    Input::Press(at);
    Frames(2);
    Input::Release(at + Vec2(6, 4));
    Frames(2);
  };
  int frames = 5;
  int mostParticles = 0;
  for (; frames < 44; frames += 4) {  // taps through the first 0.75 s
    tap();
    ASSERT_EQ(Globals::Instance()->levelIndex, 0) << "left the level " << frames << " frames after the win";
    int particles = 0;
    for (ParticleSystem* burst : rt().FindObjectsOfType<ParticleSystem>()) particles += burst->particleCount();
    mostParticles = std::max(mostParticles, particles);
  }
  EXPECT_GE(mostParticles, 70) << "a burst is out while the card settles";
  Frames(10);
  tap();
  Frames(2);
  EXPECT_EQ(Globals::Instance()->levelIndex, 1) << "after the moment the tap is Next";
}

TEST_F(WinFeedback, NextOnTheLastLevelOfAWorldShowsWorldCompleteThenGoesOn) {
  struct Case {
    int level;
    std::string line, hidden, title;
    int scene;  // where Next then goes
  };
  const Case cases[] = {
      {16, "NextWorld", "AllDone", "World 1 complete!", 1},
      {32, "AllDone", "NextWorld", "World 2 complete!", 0},
  };
  const std::string panel = "Canvas/WorldComplete";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    StartAt(c.level, false);
    EXPECT_FALSE(Shown(panel));
    ASSERT_TRUE(Press("Canvas/SkipButton"));
    Frames(60);
    EXPECT_FALSE(Shown(panel)) << "the win itself shows the level-complete card only";
    ScopedTraceCapture trace;
    ASSERT_TRUE(Press("Canvas/AfterGameUI/Next"));
    Frames(2);
    ASSERT_TRUE(Shown(panel));
    EXPECT_EQ(TextOf(panel + "/Title"), c.title);
    EXPECT_TRUE(Shown(panel + "/" + c.line));
    EXPECT_FALSE(Shown(panel + "/" + c.hidden));
    if (c.scene == 1) {
      EXPECT_EQ(TextOf(panel + "/NextWorld"), "On to World 2!");
    }
    EXPECT_FALSE(Press("Canvas/AfterGameUI/Next")) << "the card under the world's is out of reach";
    Frames(60);
    EXPECT_EQ(rt().activeSceneIndex(), 1);
    EXPECT_EQ(Globals::Instance()->levelIndex, c.level - 1) << "still on the world's last level";
    EXPECT_EQ(StartStages(trace), 0);

    Frames(60);  // 1.8 s in all
    EXPECT_EQ(rt().activeSceneIndex(), c.scene);
    EXPECT_EQ(StartStages(trace), 1) << "Next goes on once, as from any level";
    if (c.scene == 1) {
      EXPECT_EQ(Globals::Instance()->levelIndex, c.level);
      ASSERT_NE(Manager::Instance(), nullptr);
      EXPECT_EQ(Manager::Instance()->levelCounter, c.level);
      EXPECT_FALSE(Shown(panel));
    }
  }
}

// Next from a level inside a world goes on at once, with no card.
TEST_F(WinFeedback, NextInsideAWorldGoesOnAtOnce) {
  StartAt(15, false);
  ASSERT_TRUE(Press("Canvas/SkipButton"));
  Frames(60);
  ASSERT_TRUE(Press("Canvas/AfterGameUI/Next"));
  Frames(2);
  EXPECT_FALSE(Shown("Canvas/WorldComplete"));
  ASSERT_NE(Manager::Instance(), nullptr);
  EXPECT_EQ(Manager::Instance()->levelCounter, 15);
}

}  // namespace
}  // namespace pel::test
