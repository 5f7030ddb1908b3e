// The play scene manager through the frame loop: completion, progress, worlds, the buttons
// and the desktop keys.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FlowFixture.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Trace.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Animation.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Localization.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"
#include "services/TimeManager.h"

namespace pel::test {
namespace {

class PlayScene : public FlowTest {
 protected:
  // Objects already marked for destruction are left out, so a replaced object that is still
  // waiting to go is not counted beside its successor.
  int Count(const std::string& name) {
    int n = 0;
    rt().ForEachObject([&](GameObject* o) {
      if (o->name() == name && !o->isDestroyPending()) ++n;
    });
    return n;
  }
  // Taps a UI element through the event system, as a finger would, and runs the frame.
  void Tap(const std::string& path) {
    // A failed ASSERT here ends only this helper, not the test that called it, so the checks after
    // a missed tap still run and may fail too.
    ASSERT_TRUE(EventSystem::current()->PressPath(path)) << path;
    Frames(2);
  }
};

TEST_F(PlayScene, StartCreatesTheLevelCollectsItsZonesAndShowsTheLevelNumber) {
  BootMenu();
  OpenLevel(1);
  Manager* m = Manager::Instance();
  EXPECT_EQ(m->levelCounter, 1);
  EXPECT_EQ(m->finalTriggersList.size(), 2u);
  // The player sees level numbers from 1 while levelIndex counts from 0, so index 1 reads "2".
  EXPECT_EQ(Localization::Get().GetToken("LEVEL"), "2");
  EXPECT_FALSE(m->afterGameUI->activeSelf());
  EXPECT_FALSE(m->barGroup->activeSelf());
  EXPECT_TRUE(m->hintItem->activeSelf());
  EXPECT_EQ(Count("TwoZoneLevel"), 1);
}

// Each burst's place is drawn x first, then y, after its delay: the same seeded run puts the
// confetti in the same places whatever the compiler.
TEST_F(PlayScene, ConfettiPlacesAreDrawnXThenYFromTheSeededSource) {
  BootMenu();
  OpenLevel(2);
  Frames(5);
  // The source is seeded right before the tap that starts the confetti, so that the bursts draw
  // from a sequence the test can replay below.
  Random::InitState(4242);
  Tap("Canvas/SkipButton");
  // The five bursts need up to 5 x 0.4 = 2 s; 150 frames are 2.5 s.
  Frames(150);
  std::vector<Vec3> places;
  rt().ForEachObject([&](GameObject* o) {
    if (o->name() == "Burst" && !o->isDestroyPending()) places.push_back(o->transform().localPosition());
  });
  ASSERT_EQ(places.size(), 5u);
  // The seeded draws, as fractions; other users of the source may draw in between bursts.
  Random::InitState(4242);
  // The same seed gives the same sequence again. 400 values must cover every draw made up to the
  // last burst, since a place drawn later than that would not be found.
  std::vector<float> draws;
  for (int i = 0; i < 400; ++i) draws.push_back(Random::value());
  // Maps draw k onto a range: a draw of 0.5 gives x = 0 in -1..1 and y = -3.5 in -5..-2. The
  // places are compared with ==, so this has to round exactly as the game's own range draw does; a
  // formula that is only mathematically equal could fail.
  auto at = [&](std::size_t k, float lo, float hi) { return lo + (hi - lo) * draws[k]; };
  for (std::size_t i = 0; i < places.size(); ++i) {
    SCOPED_TRACE(i);
    bool xThenY = false, yThenX = false;
    // Looks for each place at any pair of neighbouring draws k and k + 1, because the pair's
    // position in the sequence is not known. For the swapped order the same pair is read as y
    // first, then x, and that must match nowhere.
    for (std::size_t k = 0; k + 1 < draws.size(); ++k) {
      xThenY = xThenY || (at(k, -1, 1) == places[i].x && at(k + 1, -5, -2) == places[i].y);
      yThenX = yThenX || (at(k, -5, -2) == places[i].y && at(k + 1, -1, 1) == places[i].x);
    }
    EXPECT_TRUE(xThenY) << "x is drawn, then y, in consecutive draws";
    EXPECT_FALSE(yThenX);
  }
}

TEST_F(PlayScene, SkipLevelCelebratesOnceAndRestartsTheStageClockEachTime) {
  BootMenu();
  OpenLevel(2);  // no zones: only the skip button completes it
  Manager* m = Manager::Instance();
  // Two seconds of play, to give a level with an empty zone list time to complete if it wrongly
  // counted as having all its zones filled.
  Frames(120);
  EXPECT_FALSE(m->gamesHasFinished) << "a level without zones never completes by itself";

  Tap("Canvas/SkipButton");
  EXPECT_TRUE(m->gamesHasFinished);
  EXPECT_TRUE(m->afterGameUI->activeSelf());
  EXPECT_EQ(Haptics::Count(HapticImpact::Medium), 1);
  const auto firstStage = TimeManager::instance()->Stage_Time();

  Frames(150);  // the five bursts come within 5 x 0.4 s
  EXPECT_EQ(Count("Burst"), 5);
  EXPECT_EQ(Haptics::Count(HapticImpact::Light), 5) << "one per burst; the press on the button starts no stroke";

  // Lets more time pass after the bursts, so the second tap comes well after the first celebration
  // is over.
  Frames(120);
  Tap("Canvas/SkipButton");
  Frames(150);
  // The haptic counts run on from the first tap, so a total that is still 1 means the second tap
  // added none. The same goes for the five bursts, which are still in the scene.
  EXPECT_EQ(Haptics::Count(HapticImpact::Medium), 1) << "no second celebration";
  EXPECT_EQ(Count("Burst"), 5);
  EXPECT_GT(TimeManager::instance()->Stage_Time(), firstStage) << "the stage clock restarts";
}

// The stored value is a level number counted from 1, so winning index 4 stores 5. A stored 3 or no
// value at all rises to 5, while 7 stays.
TEST_F(PlayScene, CompletingALevelOnlyEverRaisesTheStoredProgress) {
  struct Case {
    std::optional<long long> stored;
    long long expected;
  };
  // 9999999999 is too large for an int (a store written elsewhere, here as its text): it is
  // beyond every level already, and a win leaves it.
  for (const Case& c : {Case{7, 7}, Case{3, 5}, Case{std::nullopt, 5}, Case{9'999'999'999LL, 9'999'999'999LL}}) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : std::string("absent"));
    // Each case gets a new run and then an empty store, so the progress written by the case before
    // cannot leak in.
    Restart();
    Prefs::DeleteAll();
    // SetInt takes an int, which cannot hold this value, so it is stored as text. The branch below
    // casts only values that fit.
    if (c.stored && *c.stored > INT32_MAX) Prefs::SetString("game01", std::to_string(*c.stored));
    else if (c.stored) Prefs::SetInt("game01", static_cast<int>(*c.stored));
    BootMenu();
    // The fixture has three levels. The list is filled up to six with copies of the zoneless one,
    // so that index 4 exists and only the skip button completes it.
    Globals::Instance()->levelsList.resize(6, Globals::Instance()->levelsList[2]);
    OpenLevel(4);
    Tap("Canvas/SkipButton");
    // A missing value reads as -1, which no case expects, so it cannot pass for a stored one.
    EXPECT_EQ(Prefs::GetWideInt("game01").value_or(-1), c.expected);
  }
}

// Integer division puts indices 0 to 15 in the first world and 16 in the second. Index 60 gives 3,
// past the last of the three worlds (0 to 2), and so gets WorldC.
TEST_F(PlayScene, TheWorldIsTheLevelIndexOverSixteenClampedToTheLastWorld) {
  struct Case {
    int levelIndex;
    const char* world;
  };
  for (const Case& c : {Case{0, "WorldA"}, Case{15, "WorldA"}, Case{16, "WorldB"}, Case{60, "WorldC"}}) {
    SCOPED_TRACE(c.levelIndex);
    Restart();
    BootMenu();
    Globals::Instance()->levelsList.resize(61, Globals::Instance()->levelsList[2]);
    // Cleared after the menu has loaded, so the message looked for below comes from opening this
    // level.
    log_->Clear();
    OpenLevel(c.levelIndex);
    EXPECT_EQ(Count(c.world), 1);
    EXPECT_EQ(Count("WorldA") + Count("WorldB") + Count("WorldC"), 1);
    // The log carries the quotient before it is clamped: for level 60 it says 3, although the
    // world made is the one at index 2.
    EXPECT_TRUE(log_->Contains("World index: " + std::to_string(c.levelIndex / 16)));
  }
}

TEST_F(PlayScene, TheWorldBackgroundSetsTheColoursOfItsSharedGradientMaterialOnce) {
  BootMenu();
  OpenLevel(0);
  GameObject* world = nullptr;
  rt().ForEachObject([&](GameObject* o) {
    if (o->name() == "WorldA") world = o;
  });
  ASSERT_NE(world, nullptr);
  auto* renderer = world->GetComponent<MeshRenderer>();
  const std::shared_ptr<Material> shared = Material::Load("FlowTest/Gradient");
  // Compares pointers, not colours: a renderer with its own copy of the material would fail here
  // even if it looked the same.
  ASSERT_EQ(renderer->sharedMaterial(), shared) << "the world draws with the shared material";
  // WorldA is blue at the top and red at the bottom; the properties are on the shared material.
  EXPECT_EQ(shared->GetColor("_ColorHigh"), Color(0, 0, 1, 1));
  EXPECT_EQ(shared->GetColor("_ColorLow"), Color(1, 0, 0, 1));
  EXPECT_TRUE(renderer->drawnMesh()->colors.empty()) << "no colours of its own in the mesh";
  // Drawn bottom to top in those colours.
  auto pixel = [&](Vec2 w) {
    const Vec2 s = Camera::main()->WorldToScreenPoint(w);
    return RenderSystem::Get().frame().GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  // The pixel helper reads the render system's current frame, so the capture has to come before it
  // is called.
  ASSERT_TRUE(RenderSystem::Get().CaptureFrame(dataDir_ + "/world.png"));
  // The samples lie near the two ends of the gradient, where a little of the other colour is
  // already mixed in; hence bounds of 0.85 and 0.15 instead of exact colours.
  const Color top = pixel({0, 7.6f}), bottom = pixel({0, -7.6f});
  EXPECT_GT(top.b, 0.85f);
  EXPECT_LT(top.r, 0.15f);
  EXPECT_GT(bottom.r, 0.85f);
  EXPECT_LT(bottom.b, 0.15f);
  // Once: a later change of the material (by anyone) is not undone by the world.
  shared->SetColor("_ColorHigh", Color(0, 1, 0, 1));
  Frames(3);
  EXPECT_EQ(shared->GetColor("_ColorHigh"), Color(0, 1, 0, 1));
}

// The fixture's list ends at index 2, so the first Next goes from 1 to 2 and the second has no
// level left: it resets the index to 0 and loads the menu.
TEST_F(PlayScene, NextAfterCompletionOpensTheNextLevelAndAfterTheLastGoesHome) {
  BootMenu();
  OpenLevel(1);
  Tap("Canvas/SkipButton");
  Tap("Canvas/AfterGameUI/Next");
  EXPECT_EQ(rt().activeSceneIndex(), 1);
  EXPECT_EQ(Globals::Instance()->levelIndex, 2);
  // The tap's frames already include the scene change; one more lets the new Manager make its
  // level before it is looked at.
  Frames(1);
  EXPECT_EQ(Manager::Instance()->levelCounter, 2);
  EXPECT_EQ(Count("EmptyLevel"), 1);

  Tap("Canvas/SkipButton");
  Tap("Canvas/AfterGameUI/Next");
  EXPECT_EQ(rt().activeSceneIndex(), 0) << "after the last level the menu comes back";
  EXPECT_EQ(Globals::Instance()->levelIndex, 0);
}

TEST_F(PlayScene, DesktopKeysGoHomeRetryAndNextOnlyOnceComplete) {
  BootMenu();
  OpenLevel(0);
  // A handle turns false once its object is destroyed, which tells a reloaded scene from one that
  // stayed. A raw pointer could not show that.
  Handle<Manager> first = Manager::Instance();
  Input::KeyDown("n");
  Frames(2);
  EXPECT_TRUE(first) << "N does nothing while the level is being played";
  EXPECT_EQ(Globals::Instance()->levelIndex, 0);

  Input::KeyDown("r");
  Frames(2);
  EXPECT_FALSE(first) << "R loads the play scene again";
  ASSERT_NE(Manager::Instance(), nullptr);
  EXPECT_EQ(Manager::Instance()->levelCounter, 0);

  // Completes the level by a direct call, as Return moves on only from a completed level, just
  // like N above.
  Manager::Instance()->SkipLevel();
  Input::KeyDown("return");
  Frames(2);
  EXPECT_EQ(Manager::Instance()->levelCounter, 1);

  Input::KeyDown("escape");
  Frames(2);
  EXPECT_EQ(rt().activeSceneIndex(), 0);
  EXPECT_EQ(Manager::Instance(), nullptr);
}

TEST_F(PlayScene, TheInkBarFollowsTheInkLeftAndBuzzesWhenEmpty) {
  BootMenu();
  OpenLevel(0);
  Manager* m = Manager::Instance();
  auto* fill = m->barFill.get();
  m->ShowBar(Color(0.2f, 0.6f, 1, 1));
  EXPECT_TRUE(m->barGroup->activeSelf());
  EXPECT_EQ(fill->color, Color(0.2f, 0.6f, 1, 1));
  struct Case {
    float ink, fill;
    int buzz;
  };
  // A full bar is 10 units of ink, so 5 fills half of it. Only the step to 0 buzzes, and the count
  // is taken as a difference because it adds up over the cases.
  for (const Case& c : {Case{10, 1, 0}, Case{5, 0.5f, 0}, Case{0, 0, 1}}) {
    const int before = Haptics::Count(HapticImpact::Medium);
    m->UpdateDrawBar(c.ink);
    EXPECT_FLOAT_EQ(fill->fillAmount, c.fill) << c.ink;
    EXPECT_EQ(Haptics::Count(HapticImpact::Medium) - before, c.buzz) << c.ink;
  }
  m->HideBar();
  EXPECT_FALSE(m->barGroup->activeSelf());
}

TEST_F(PlayScene, TheHintButtonOpensAnInertPanelThatAnyChoiceCloses) {
  BootMenu();
  OpenLevel(0);
  Manager* m = Manager::Instance();
  Tap("Canvas/HintButton");
  EXPECT_TRUE(m->hintPanel->activeSelf());
  Tap("Canvas/HintPanel");  // bound to HintOnClick(3)
  EXPECT_FALSE(m->hintPanel->activeSelf());
  // The argument says whether a hint is showing, not whether the button is, so true hides the
  // button and false brings it back.
  m->HintItemIsShow(true);
  EXPECT_FALSE(m->hintItem->activeSelf()) << "the hint button hides while a hint shows";
  m->HintItemIsShow(false);
  EXPECT_TRUE(m->hintItem->activeSelf());
}

// Each panel is opened from the one before it, so the order of the taps matters: Rate is on the
// level-complete card, which needs the win first.
TEST_F(PlayScene, TheRatingPanelsOpenOneAfterTheOther) {
  BootMenu();
  OpenLevel(2);
  Manager* m = Manager::Instance();
  Tap("Canvas/SkipButton");
  Tap("Canvas/AfterGameUI/Rate");
  EXPECT_TRUE(m->scorePanel->activeSelf());
  Tap("Canvas/ScorePanel");  // LikeOnClick
  EXPECT_FALSE(m->scorePanel->activeSelf());
  EXPECT_TRUE(m->score2Panel->activeSelf());
  Tap("Canvas/Score2Panel");  // OpenScore2Panel(false)
  EXPECT_FALSE(m->score2Panel->activeSelf());
}

TEST_F(PlayScene, TheNotificationLineShowsThePhraseAndReplaysItsAnimation) {
  BootMenu();
  OpenLevel(0);
  Manager* m = Manager::Instance();
  GameObject* line = m->notificationText->gameObject();
  EXPECT_FALSE(line->activeSelf());
  m->ShowANotificationMessage(m->redZonePhrase);
  EXPECT_TRUE(line->activeSelf());
  EXPECT_EQ(line->GetComponent<LocalizedText>()->phrase, "RedZone");
  auto* animation = line->GetComponent<Animation>();
  EXPECT_TRUE(animation->isPlaying());
  // Half a second of play, so the animation's time is clearly above zero and a restart can be told
  // from playing on.
  Frames(30);
  const float halfway = animation->time();
  EXPECT_GT(halfway, 0.4f);
  m->ShowANotificationMessage(m->cantCollidePhrase);
  EXPECT_EQ(line->GetComponent<LocalizedText>()->phrase, "CantCollide");
  EXPECT_LT(animation->time(), halfway) << "played again from its start";
}

TEST_F(PlayScene, StageEventsCarryTheLevelNumberTheSecondsPlayedAndTheHintChoices) {
  BootMenu();
  OpenLevel(2);  // the last of three levels
  Manager* m = Manager::Instance();
  // Capturing starts once the level is open, so events traced while opening it are not in the list
  // compared below.
  ScopedTraceCapture trace;
  // Turns each event into one line of name, stage and, where the event has one, time, in the order
  // they were traced. One comparison then checks the order, the contents and that nothing extra
  // came.
  auto events = [&] {
    std::vector<std::string> out;
    for (const TraceRecord& r : trace.OfKind("event")) {
      std::string line = r.Text("name") + " " + r.Text("stageid");
      if (r.Find("time")) line += " " + r.Text("time");
      out.push_back(line);
    }
    return out;
  };
  Tap("Canvas/HintButton");
  Tap("Canvas/HintPanel");  // a choice that is neither hint traces nothing
  m->HintOnClick(1);
  m->HintOnClick(2);
  // Restarts the stage clock after the hint taps, whose frames would otherwise count. The 5 x 60
  // frames that follow are then the 5 seconds end_stage reports.
  TimeManager::instance()->StartStageTime();
  Frames(5 * 60);
  Tap("Canvas/SkipButton");
  Tap("Canvas/SkipButton");  // complete already: no second end_stage
  Tap("Canvas/AfterGameUI/Next");
  // Stages are numbered from 1, so index 2 is stage 3. Next traces the start of stage 4 even
  // though there is no such level and the menu opens instead.
  EXPECT_EQ(events(), (std::vector<std::string>{"generalhint_click 3", "hint1_click 3", "hint2_click 3",
                                                "end_stage 3 5", "start_stage 4"}));
  EXPECT_EQ(rt().activeSceneIndex(), 0);
  EXPECT_EQ(Globals::Instance()->levelIndex, 0);
}

}  // namespace
}  // namespace pel::test
