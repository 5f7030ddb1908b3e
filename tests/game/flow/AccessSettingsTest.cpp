// The accessibility settings through the frame loop on the game's own scenes: chosen with
// presses in the panel from the menu or from a level, kept in the preferences and in force in
// the next run; the colour-safe marks on a level's zones, red zones, spikes and hold bars; reduced
// motion without confetti or falling menu blocks; and at every UI size and window shape, every
// panel whole on the screen and the play scene's buttons, bars and lines clear of each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/platform/Prefs.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/AccessSettings.h"
#include "game/flow/ColourSafeMarks.h"
#include "game/flow/FinishTrigger.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/Manager.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

// The tests play whole runs of the game and then look at the live scene by path, tag or component.
// Run stores the level and window size, restarts the runtime, whose Options and Started hooks read
// them back, and loads scene 0. FirstRun does the same on an emptied data folder, so a preference
// meant for the next run has to be written after FirstRun and before Run. The last two tests
// compare screen rectangles for each UI scale in several window shapes.
constexpr const char* kCard = "AccessPanel/Panel/Card/";

class Access : public EngineTest {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.screenWidth = w_;
    o.screenHeight = h_;
    return o;
  }
  // Level 0 makes no request, so scene 0 stays the menu; a level number has to be requested before
  // the scene loads.
  void Started() override {
    if (level_ > 0) LaunchRequest::Set({level_, false});
  }

  // A run of the game on the case's data folder: the menu (level 0) or straight into a level.
  void Run(int level, int w = 720, int h = 1280) {
    // Set before Restart, because the hooks take the window size and the level from these fields.
    level_ = level;
    w_ = w;
    h_ = h;
    Restart();
    ASSERT_TRUE(rt().LoadSceneNow(0));
    // A level is ready for the checks after three frames; the menu gets 120, two seconds at 60
    // frames a second.
    Frames(level > 0 ? 3 : 120);
    if (level > 0) {
      ASSERT_NE(Manager::Instance(), nullptr);
    }
  }
  // A first run: an empty data folder.
  void FirstRun(int level, int w = 720, int h = 1280) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
    std::filesystem::create_directories(dataDir_, ec);
    Run(level, w, h);
  }

  // Returns false without running a frame when the press is not taken. After a press that is
  // taken, two frames run so that the panel has changed before the caller looks.
  bool Press(const std::string& path) {
    if (!EventSystem::current()->PressPath(path)) return false;
    Frames(2);
    return true;
  }
  // A path that finds nothing reads as not shown, just like a hidden object.
  bool Shown(const std::string& path) {
    GameObject* o = rt().FindByPath(path);
    return o && o->activeInHierarchy();
  }

  // Mark holders under objects of the level: per kind, how many elements carry one.
  int Marked(const std::vector<GameObject*>& elements) {
    // Counts elements, not holders: the break stops at an element's first live holder, so two
    // holders on one zone still count as one. A holder awaiting destruction is passed over, which
    // lets marks count as gone as soon as they are switched off.
    int n = 0;
    for (GameObject* e : elements) {
      for (GameObject* child : e->transform().children())
        if (child->name() == ColourSafeMarks::kHolderName && child->activeSelf() && !child->isDestroyPending()) {
          ++n;
          break;
        }
    }
    return n;
  }
  std::vector<GameObject*> Zones() {
    std::vector<GameObject*> out;
    for (FinishTrigger* z : rt().FindObjectsOfType<FinishTrigger>()) out.push_back(z->gameObject());
    return out;
  }
  // A finish trigger without a hold bar is left out, so this list can be shorter than Zones().
  std::vector<GameObject*> HoldBars() {
    std::vector<GameObject*> out;
    for (FinishTrigger* z : rt().FindObjectsOfType<FinishTrigger>())
      if (z->holdBar) out.push_back(z->holdBar.get());
    return out;
  }
  int Named(const std::string& name) {
    int n = 0;
    rt().ForEachObject([&](GameObject* o) { n += o->name() == name && !o->isDestroyPending(); });
    return n;
  }

  int level_ = 0, w_ = 720, h_ = 1280;
};

// Only the first of the three runs empties the data folder; the later ones see what the presses
// before them stored.
TEST_F(Access, EachChoiceMadeInThePanelIsKeptAndInForceInTheNextRun) {
  // Run 1, the menu: the settings panel leads to the accessibility panel.
  FirstRun(0);
  ASSERT_TRUE(Press("Canvas/PrivacyPanel/Card/Continue"));
  ASSERT_TRUE(Press("Canvas/Menu/SettingsButton"));
  ASSERT_TRUE(Press("Canvas/SettingPanel/Card/AccessLink"));
  ASSERT_TRUE(Shown("AccessPanel/Panel"));
  // This path and Size0/Chosen are each checked in both states, before and after the presses, so a
  // misspelt path could not pass unnoticed.
  EXPECT_FALSE(Shown(std::string(kCard) + "ColourSafe/On"));
  EXPECT_TRUE(Shown(std::string(kCard) + "Size0/Chosen"));
  ASSERT_TRUE(Press(std::string(kCard) + "ColourSafe"));
  ASSERT_TRUE(Press(std::string(kCard) + "Size2"));
  ASSERT_TRUE(Press(std::string(kCard) + "ReducedMotion"));
  EXPECT_TRUE(Shown(std::string(kCard) + "ColourSafe/On"));
  EXPECT_TRUE(Shown(std::string(kCard) + "ReducedMotion/On"));
  EXPECT_TRUE(Shown(std::string(kCard) + "Size2/Chosen"));
  EXPECT_FALSE(Shown(std::string(kCard) + "Size0/Chosen"));
  EXPECT_FLOAT_EQ(Canvas::userScale(), 1.5f) << "in force at once";
  ASSERT_TRUE(Press(std::string(kCard) + "Done"));
  EXPECT_FALSE(Shown("AccessPanel/Panel"));

  // Run 2, straight into level 6 (a zone, a red zone): everything as chosen.
  Run(6);
  EXPECT_FLOAT_EQ(Canvas::userScale(), 1.5f);
  EXPECT_TRUE(Animation::reducedMotion());
  // Without a zone the next comparison would be 0 == 0 and prove nothing.
  ASSERT_FALSE(Zones().empty());
  EXPECT_EQ(Marked(Zones()), static_cast<int>(Zones().size()));
  EXPECT_EQ(Marked(HoldBars()), static_cast<int>(HoldBars().size()));
  EXPECT_EQ(Marked(rt().FindGameObjectsWithTag("redzone")), 1);
  // The panel opened from the level shows the same; the choices are undone there.
  ASSERT_TRUE(Press("Canvas/AccessButton"));
  EXPECT_TRUE(Shown(std::string(kCard) + "ColourSafe/On"));
  EXPECT_TRUE(Shown(std::string(kCard) + "Size2/Chosen"));
  ASSERT_TRUE(Press(std::string(kCard) + "ColourSafe"));
  ASSERT_TRUE(Press(std::string(kCard) + "Size1"));
  ASSERT_TRUE(Press(std::string(kCard) + "ReducedMotion"));
  // Counts cannot be negative, so a sum of 0 means that neither the zones nor the red zone carry a
  // mark.
  EXPECT_EQ(Marked(Zones()) + Marked(rt().FindGameObjectsWithTag("redzone")), 0) << "the marks go at once";

  // Run 3, level 5 (spikes): off, off, 125 %.
  Run(5);
  EXPECT_FLOAT_EQ(Canvas::userScale(), 1.25f);
  EXPECT_FALSE(Animation::reducedMotion());
  // The next test finds at least two spikes in this level, so 0 here means unmarked spikes, not
  // missing ones.
  EXPECT_EQ(Marked(rt().FindGameObjectsWithTag("spike")), 0);
  EXPECT_EQ(Marked(Zones()), 0);
  // The preference holds a whole percentage while the canvas works with a factor: 125 is stored
  // and 1.25 is in force.
  EXPECT_EQ(Prefs::GetInt(AccessSettings::kUiScaleKey), 125);
}

TEST_F(Access, ColourSafeMarksEverySpikeRowAndABadStoredValueReadsAsOffWithAWarning) {
  FirstRun(0);
  // Written straight to the preferences instead of through the panel. It has to follow FirstRun,
  // which would wipe it, and precede Run, which starts the game that reads it.
  Prefs::SetInt(AccessSettings::kColourSafeKey, 1);
  Run(5);
  const auto spikes = rt().FindGameObjectsWithTag("spike");
  ASSERT_GE(spikes.size(), 2u);
  EXPECT_EQ(Marked(spikes), static_cast<int>(spikes.size()));
  // The marks are dark strokes drawn over the element.
  int strokes = 0;
  // Strokes sit two levels below the spike, under a holder; children there without a line renderer
  // are ignored.
  for (GameObject* s : spikes)
    for (GameObject* holder : s->transform().children())
      for (GameObject* stroke : holder->transform().children())
        if (auto* line = stroke->GetComponent<LineRenderer>()) {
          ++strokes;
          // The three channels are added up: 0.1 each gives 0.3 and passes, a middle grey of 0.5
          // each gives 1.5 and fails.
          EXPECT_LT(line->startColor.r + line->startColor.g + line->startColor.b, 0.5f);
        }
  EXPECT_GE(strokes, 2);

  // Neither value is one the panel stores, so the marks must stay off and the scale must fall back
  // to 1.0, with a warning that quotes the key and the value.
  Prefs::SetInt(AccessSettings::kColourSafeKey, 7);
  Prefs::SetInt(AccessSettings::kUiScaleKey, 300);
  Run(5);
  EXPECT_EQ(Marked(rt().FindGameObjectsWithTag("spike")), 0);
  EXPECT_FLOAT_EQ(Canvas::userScale(), 1.0f);
  EXPECT_TRUE(log_->Contains("\"ACCESS_COLOURSAFE\" is 7"));
  EXPECT_TRUE(log_->Contains("\"ACCESS_UISCALE\" is 300"));
}

TEST_F(Access, ReducedMotionThrowsNoConfettiAndDropsNoMenuBlocks) {
  // The full-motion pass shows that blocks and confetti do appear and are counted here, which
  // gives the zeros of the reduced pass their meaning.
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    FirstRun(0);
    Prefs::SetInt("ISPRIVACY", 0);  // accepted: the menu's blocks start falling after the login
    Prefs::SetInt(AccessSettings::kReducedMotionKey, reduced ? 1 : 0);
    Run(0);
    Frames(6 * 60);
    GameObject* blocks = rt().FindByPath("Blocks");
    // A missing Blocks object counts as nothing fallen.
    const int fallen = blocks ? static_cast<int>(blocks->transform().childCount()) : 0;
    if (reduced) EXPECT_EQ(fallen, 0);
    else EXPECT_GT(fallen, 0);

    ASSERT_TRUE(Press("Canvas/Menu/PlayButton"));
    Frames(3);
    ASSERT_TRUE(Press("Canvas/SkipButton"));
    ASSERT_TRUE(Manager::Instance()->gamesHasFinished);
    int bursts = 0;
    // Looks after every frame for three seconds and keeps the highest count, since a burst may be
    // gone by the end. Full motion therefore needs three bursts alive in the same frame.
    for (int f = 0; f < 3 * 60; ++f) {
      Frames(1);
      bursts = std::max(bursts, Named("Confetti"));
    }
    if (reduced) EXPECT_EQ(bursts, 0);
    else EXPECT_GE(bursts, 3);
  }
}

// Every shown element with a graphic under root lies inside the screen.
void ExpectWhole(GameObject* root, int w, int h, const std::string& what) {
  // A failed assertion leaves only this function; the calling test goes on to its next panel.
  ASSERT_NE(root, nullptr) << what;
  std::vector<GameObject*> todo{root};
  while (!todo.empty()) {
    GameObject* o = todo.back();
    todo.pop_back();
    // Skipping a hidden object skips everything below it too.
    if (!o->activeInHierarchy()) continue;
    // Children are queued before the graphic check, so a bare container is not measured itself but
    // its contents are.
    for (GameObject* c : o->transform().children()) todo.push_back(c);
    auto* rect = o->GetComponent<RectTransform>();
    if (!rect || !o->GetComponent<Graphic>()) continue;
    const Rect r = rect->ScreenRect();
    // Half a pixel is allowed for rounding: in a 720 wide window a right edge at 720.4 passes and
    // one at 720.6 fails.
    EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= w + 0.5f && r.yMax() <= h + 0.5f)
        << what << ": " << o->name() << " at " << r.x << ", " << r.y << " to " << r.xMax() << ", " << r.yMax();
  }
}

// Touching edges, or an overlap of up to half a pixel, do not count. With a ending at 100, a b
// starting at 99.6 is clear of it and one starting at 99 overlaps.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.xMax() - 0.5f && b.x < a.xMax() - 0.5f && a.y < b.yMax() - 0.5f && b.y < a.yMax() - 0.5f;
}

TEST_F(Access, AtEveryUiSizeEveryPanelIsWholeAndThePlayControlsNeverOverlapInEveryWindowShape) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{720, 1280}, {1280, 720}, {1280, 480}, {400, 1000}, {1440, 2560}};
  const char* const playPanels[] = {"Canvas/HintPanel",   "Canvas/AfterGameUI",   "Canvas/ScorePanel",
                                    "Canvas/Score2Panel", "Canvas/WorldComplete", "AccessPanel/Panel"};
  const char* const menuPanels[] = {"Canvas/SettingPanel", "Canvas/LevelPage1", "Canvas/PrivacyPanel",
                                    "Canvas/HealthPanel", "AccessPanel/Panel"};
  // The play scene's controls that show together: none may cover another.
  const char* const controls[] = {"Canvas/HomeButton",   "Canvas/LevelLabel", "Canvas/UndoButton",
                                  "Canvas/RetryButton",  "Canvas/InkBar",     "Canvas/HintBar",
                                  "Canvas/Notification", "Canvas/Prompt",     "Canvas/SkipButton",
                                  "Canvas/AccessButton", "Canvas/HintButton"};
  for (int percent : AccessSettings::kUiScales) {
    for (const Size& s : sizes) {
      SCOPED_TRACE(std::to_string(percent) + " % at " + std::to_string(s.w) + "x" + std::to_string(s.h));
      // Clears the previous round's scale; the Run after it then starts with the new one in force
      // from the first frame.
      FirstRun(0, s.w, s.h);
      Prefs::SetInt(AccessSettings::kUiScaleKey, percent);
      Run(0, s.w, s.h);
      for (const char* path : menuPanels) {
        GameObject* p = rt().FindByPath(path);
        ASSERT_NE(p, nullptr) << path;
        // Opened directly rather than through its button, and closed again below so that the next
        // panel is measured alone.
        p->SetActive(true);
        Frames(30);  // past the pop-in
        ExpectWhole(p, s.w, s.h, path);
        p->SetActive(false);
      }
      Run(6, s.w, s.h);
      for (const char* path : playPanels) {
        GameObject* p = rt().FindByPath(path);
        ASSERT_NE(p, nullptr) << path;
        p->SetActive(true);
        Frames(2);
        ExpectWhole(p, s.w, s.h, path);
        p->SetActive(false);
      }
      std::vector<Rect> rects;
      for (const char* path : controls) {
        GameObject* o = rt().FindByPath(path);
        ASSERT_NE(o, nullptr) << path;
        // Controls that show only at times, such as the ink bar, are forced on. No frame runs
        // before the rectangle is read, so the game cannot hide them or move them in between.
        o->SetActive(true);
        rects.push_back(o->GetComponent<RectTransform>()->ScreenRect());
      }
      for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= s.w + 0.5f && r.yMax() <= s.h + 0.5f) << controls[i];
        // Starting at i + 1 compares each pair once: 11 controls make 55 pairs.
        for (std::size_t j = i + 1; j < rects.size(); ++j)
          EXPECT_FALSE(Overlap(r, rects[j])) << controls[i] << " and " << controls[j];
      }
    }
  }
}

TEST_F(Access, ALevelsTipMeetsNoControlAndStepsAsideWhileTheInkBarShows) {
  struct Size {
    int w, h;
  };
  // The ink bar is left out because the tip hides while it shows, which the stroke below checks.
  const char* const withTheTip[] = {"Canvas/HomeButton",   "Canvas/LevelLabel",   "Canvas/UndoButton",
                                    "Canvas/RetryButton",  "Canvas/Notification", "Canvas/SkipButton",
                                    "Canvas/AccessButton", "Canvas/HintButton"};
  for (int percent : AccessSettings::kUiScales) {
    for (const Size& s : {Size{720, 1280}, Size{1280, 480}, Size{400, 1000}}) {
      SCOPED_TRACE(std::to_string(percent) + " % at " + std::to_string(s.w) + "x" + std::to_string(s.h));
      FirstRun(0, s.w, s.h);
      Prefs::SetInt(AccessSettings::kUiScaleKey, percent);
      Run(1, s.w, s.h);  // level 1 has a tip
      GameObject* tip = nullptr;
      // The name Hint alone could match something else, so the parent must be called Tip.
      rt().ForEachObject([&](GameObject* o) {
        if (o->name() == "Hint" && o->transform().parent() && o->transform().parent()->gameObject()->name() == "Tip")
          tip = o;
      });
      ASSERT_NE(tip, nullptr);
      auto* tipCanvas = tip->transform().parent()->gameObject()->GetComponent<Canvas>();
      ASSERT_TRUE(tipCanvas && tipCanvas->isShown());
      const Rect tipRect = tip->GetComponent<RectTransform>()->ScreenRect();
      for (const char* path : withTheTip) {
        GameObject* o = rt().FindByPath(path);
        ASSERT_NE(o, nullptr) << path;
        o->SetActive(true);
        EXPECT_FALSE(Overlap(tipRect, o->GetComponent<RectTransform>()->ScreenRect())) << path;
      }
      // The loop above switched the notification on; it goes off again before the stroke.
      rt().FindByPath("Canvas/Notification")->SetActive(false);
      // A stroke in the open sky: the ink bar shows, the tip goes; the release brings it back.
      const Vec2 at{s.w * 0.5f, s.h * 0.6f};
      // Press, move and release are each followed by frames, so the game sees them as separate
      // steps of one 30 pixel stroke.
      Input::Press(at);
      Frames(2);
      Input::Move(at + Vec2{30, 0});
      Frames(2);
      ASSERT_TRUE(Shown("Canvas/InkBar"));
      EXPECT_FALSE(tipCanvas->isShown());
      Input::Release(at + Vec2{30, 0});
      Frames(2);
      EXPECT_FALSE(Shown("Canvas/InkBar"));
      EXPECT_TRUE(tipCanvas->isShown());
    }
  }
}

}  // namespace
}  // namespace pel::test
