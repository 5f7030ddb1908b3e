/*
 * Plays the start menu the way a player does: it loads the real menu scene, steps frames, taps
 * elements by their scene path, and reads back what shows. Beyond the screen, the tests look at
 * the stored prefs, the trace records, the log and the haptics counter, which tell what a tap
 * caused behind the picture. The fixture's boot helpers bring the game to a known point, and a
 * restart between them stands for closing and reopening the app with its prefs kept. Progress is
 * read from the prefs as the menu starts, so a test stores it before the boot that should see it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/ScopedEnv.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/Globals.h"
#include "game/menu/LevelManager.h"
#include "game/menu/OneLevelButton.h"
#include "game/shapes/BlockManager.h"
#include "monetization/Vendor.h"
#include "services/SoundManager.h"
#include "services/TimeManager.h"
#include "support/EngineTest.h"

namespace {

// Five frames more than the notice needs, so a wait of this length ends with it gone. A test that
// wants to see the notice still up has to wait less, such as 80 frames.
constexpr int kHealthFrames = 95;  // the health notice stays 1.5 s (90 frames)

// The real menu scene (resources/Scenes/0.json) in front of a bare play scene of this folder.
class MenuTest : public pel::test::EngineTest {
 protected:
  std::string ResourceArea() override { return "menu"; }
  void SetUp() override {
    // Set before the engine comes up, so that a pressed link opens no browser on the machine
    // running the tests. The last argument overwrites a value already in the environment.
    setenv("PELMORA_NO_BROWSER", "1", 1);
    EngineTest::SetUp();
  }

  // Starts the game as the app does: the menu scene, then the first frame.
  void Boot() {
    ASSERT_TRUE(rt().LoadSceneNow(0));
    Frames(1);
  }
  // Boots and gets past the start-of-run panels, accepting the privacy panel when it shows.
  void BootToReadyMenu() {
    Boot();
    Frames(kHealthFrames);
    // The panel is there only while no acceptance is stored, so a test that restarts after
    // accepting can use this helper as well.
    if (Shown("Canvas/PrivacyPanel")) Press("Canvas/PrivacyPanel/Card/Continue");
  }
  // Restart keeps the prefs, so progress and the privacy answer of the earlier run carry over into
  // this one.
  void NewRun() {
    Restart();
    Boot();
  }

  // Finds hidden objects too, which lets tests read labels under a look that is switched off. The
  // result is null when the path names nothing, so check it first wherever the object may be
  // absent.
  pel::GameObject* Obj(const std::string& path) const { return runtime_->FindByPath(path); }
  // False for a hidden object, for one under a hidden parent, and for a path that names nothing.
  // An expectation that something is not shown therefore also passes on a misspelt path; the tests
  // mostly pair it with a check that the same path does show at another moment.
  bool Shown(const std::string& path) const {
    pel::GameObject* o = Obj(path);
    return o && o->activeInHierarchy();
  }
  // A tap on a UI element through the event system, and the frames its click and any scene
  // load it asks for take.
  void Press(const std::string& path) {
    // A failed assertion here leaves only this helper, and the calling test runs on. That is why
    // tests assert the active scene after a press that should change it.
    ASSERT_TRUE(pel::EventSystem::current()->PressPath(path)) << path;
    Frames(2);
  }
  // Pages hold sixteen levels and count from 1, while the level number runs on across pages. Index
  // 17 gives 17 / 16 + 1 = 2 and 17 + 1 = 18, so LevelPage2 and Level18.
  static std::string ButtonPath(int levelIndex) {
    char name[64];
    std::snprintf(name, sizeof name, "Canvas/LevelPage%d/Card/Grid/Level%02d", levelIndex / 16 + 1, levelIndex + 1);
    return name;
  }
  // Needs a loaded scene, since the list is reached through the Globals instance without a null
  // check.
  static int LevelCount() { return static_cast<int>(Globals::Instance()->levelsList.size()); }
  LevelManager* Manager() const { return runtime_->FindObjectOfType<LevelManager>(); }
  // Null both when the button object is absent and when it lacks the component.
  OneLevelButton* Button(int levelIndex) const {
    pel::GameObject* o = Obj(ButtonPath(levelIndex));
    return o ? o->GetComponent<OneLevelButton>() : nullptr;
  }
  enum class Look { Completed, Locked, Current };
  // The button's page must be open: on a closed page all three markers count as hidden, the sum is
  // 0 and the expectation fails. It is an EXPECT because a fatal assertion cannot be used in a
  // function that returns a value. When the count is wrong, the result falls back to the first
  // match, or to Locked if none shows.
  Look LookOf(int levelIndex) const {
    const std::string path = ButtonPath(levelIndex);
    const bool completed = Shown(path + "/Completed"), locked = Shown(path + "/Locked"),
               current = Shown(path + "/Current");
    EXPECT_EQ(int(completed) + int(locked) + int(current), 1) << path << ": exactly one look";
    return completed ? Look::Completed : current ? Look::Current : Look::Locked;
  }
  // Analytics events share one trace kind and differ by their name field, so the kind is filtered
  // first and the name second.
  static std::vector<pel::TraceRecord> Events(const pel::ScopedTraceCapture& trace, const std::string& name) {
    std::vector<pel::TraceRecord> out;
    for (auto& r : trace.OfKind("event"))
      if (r.Text("name") == name) out.push_back(r);
    return out;
  }
};

// The wait is split in two so that both sides of the 1.5 s limit are seen: 80 frames fall short of
// the 90, and the remaining 15 go past it.
TEST_F(MenuTest, FirstRunShowsTheHealthNoticeThenThePrivacyPanelAndStartsOnlyAfterContinue) {
  Boot();
  EXPECT_TRUE(Shown("Canvas/HealthPanel"));
  EXPECT_FALSE(Shown("Canvas/PrivacyPanel"));
  EXPECT_FALSE(Shown("Canvas/LevelPage1")) << "pages are hidden when the menu starts";
  EXPECT_FALSE(Shown("Canvas/Menu/ScoreButton"));
  Frames(80);
  EXPECT_TRUE(Shown("Canvas/HealthPanel")) << "1.5 s are not over";
  EXPECT_FALSE(Shown("Canvas/PrivacyPanel"));
  Frames(kHealthFrames - 80);
  EXPECT_FALSE(Shown("Canvas/HealthPanel"));
  EXPECT_TRUE(Shown("Canvas/PrivacyPanel"));
  EXPECT_FALSE(Pelmora::BlockManager::instance().IsRunning()) << "nothing starts before consent";
  EXPECT_EQ(SoundManager::instance().MusicSource(), nullptr);

  // Capturing starts right before the tap, so the single sound counted further down is the music
  // that Continue starts.
  pel::ScopedTraceCapture trace;
  Press("Canvas/PrivacyPanel/Card/Continue");
  EXPECT_FALSE(Shown("Canvas/PrivacyPanel"));
  // Acceptance is stored as 0, so the default has to be another value; -1 tells a missing entry
  // from an accepted one.
  EXPECT_EQ(pel::Prefs::GetInt(Vendor::Privacy, -1), 0);
  EXPECT_TRUE(Pelmora::BlockManager::instance().IsRunning());
  ASSERT_NE(SoundManager::instance().MusicSource(), nullptr);
  EXPECT_TRUE(SoundManager::instance().MusicSource()->isPlaying());
  ASSERT_EQ(trace.OfKind("sound").size(), 1u);
  EXPECT_EQ(trace.OfKind("sound")[0].Text("clip"), "Sounds/BgMusic");
}

TEST_F(MenuTest, PrivacyPanelShowsOnEveryRunUntilContinueIsPressedOnce) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // The second pass restarts without having pressed Continue, which shows that merely seeing the
    // panel stores no acceptance.
    if (run) NewRun();
    else Boot();
    Frames(kHealthFrames);
    EXPECT_TRUE(Shown("Canvas/PrivacyPanel")) << "not accepted yet";
    EXPECT_FALSE(Pelmora::BlockManager::instance().IsRunning());
  }
  Press("Canvas/PrivacyPanel/Card/Continue");
  NewRun();
  EXPECT_TRUE(Shown("Canvas/HealthPanel")) << "the health notice opens every run";
  Frames(kHealthFrames);
  EXPECT_FALSE(Shown("Canvas/HealthPanel"));
  EXPECT_FALSE(Shown("Canvas/PrivacyPanel"));
  EXPECT_TRUE(Pelmora::BlockManager::instance().IsRunning()) << "straight on to the ready menu";
}

TEST_F(MenuTest, ReturningFromPlayInTheSameRunShowsNeitherPanelAndDropsBlocksAtOnce) {
  BootToReadyMenu();
  Press("Canvas/Menu/PlayButton");
  ASSERT_EQ(rt().activeSceneIndex(), 1);
  EXPECT_FALSE(Pelmora::BlockManager::instance().IsRunning()) << "leaving the menu stops the spawner";
  // LoadScene only asks for the load, which takes place in the following frame, unlike the
  // immediate LoadSceneNow used by Boot.
  rt().LoadScene(0);
  Frames(1);
  ASSERT_EQ(rt().activeSceneIndex(), 0);
  EXPECT_FALSE(Shown("Canvas/HealthPanel"));
  EXPECT_FALSE(Shown("Canvas/PrivacyPanel"));
  EXPECT_TRUE(Pelmora::BlockManager::instance().IsRunning());
  // Looks again after the full notice time, because a privacy panel that waits for the notice to
  // end would not be visible in the first frame.
  Frames(kHealthFrames);
  EXPECT_FALSE(Shown("Canvas/HealthPanel"));
  EXPECT_FALSE(Shown("Canvas/PrivacyPanel"));
}

// Stored progress against the looks of the buttons and where Play goes.
TEST_F(MenuTest, ButtonLooksAndPlayFollowTheStoredProgress) {
  // How the progress gets into the prefs: not at all, as the given int, as the level count plus
  // the given int, or as text holding a number too wide for an int. The level count is known only
  // once a scene is loaded, so the table can hold just the offset.
  enum class Stored { Nothing, Value, LevelCountPlus, Wide };
  struct Case {
    const char* what;
    Stored kind;
    int value;       // the value, or what is added to the level count
    int playStarts;  // level index Play starts, -1: the stored value
    bool warned;     // the stored value is outside the levels and is logged
  };
  const Case cases[] = {
      {"fresh install", Stored::Nothing, 0, 0, false},
      {"five levels done", Stored::Value, 5, 5, false},
      {"every level done", Stored::LevelCountPlus, 0, 0, false},
      {"more stored than there are levels", Stored::LevelCountPlus, 3, 0, true},
      {"a little below zero", Stored::Value, -4, 0, true},
      {"far below zero (past the first world)", Stored::Value, -16, 0, true},
      {"the lowest int", Stored::Value, INT32_MIN, 0, true},
      // A store written elsewhere may hold an integer too wide for an int (here as its text).
      {"too large for an int", Stored::Wide, 0, 0, true},
  };
  // The fresh install has to stay the first case: nothing in the loop deletes the key, and each
  // later case overwrites what the one before it stored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    // This first load serves only to learn the level count; the run under test begins after the
    // second restart.
    ASSERT_TRUE(rt().LoadSceneNow(0));
    const int count = LevelCount();
    // Five levels done must leave a current level and locked ones after it: indices 0 to 4
    // completed, 5 current, 6 and up locked.
    ASSERT_GE(count, 8);
    // Kept in a long long, since 9,999,999,999 does not fit an int and the log is expected to name
    // the stored number unchanged.
    const long long stored = c.kind == Stored::Wide             ? 9'999'999'999LL
                             : c.kind == Stored::LevelCountPlus ? count + c.value
                                                                : c.value;
    if (c.kind == Stored::Wide) pel::Prefs::SetString(LevelManager::kProgressKey, std::to_string(stored));
    else if (c.kind != Stored::Nothing) pel::Prefs::SetInt(LevelManager::kProgressKey, static_cast<int>(stored));
    Restart();
    // Cleared after the restart and before the boot, so that a warning from an earlier case or
    // from the counting load is not taken for this one's.
    log_->Clear();
    BootToReadyMenu();
    // The pages and Play see the progress inside the levels that exist.
    const int progress = c.kind == Stored::Nothing ? 0 : static_cast<int>(std::clamp<long long>(stored, 0, count));
    // Progress may equal the level count, one past the last index, meaning that every level is
    // done. With 40 levels, a stored 43 becomes 40 and a stored -4 becomes 0.
    EXPECT_EQ(Globals::Instance()->levelIndex, progress);
    // The warning carries the number as stored, not as clamped. A value equal to the level count
    // is valid and must not be logged.
    EXPECT_EQ(log_->Contains("\"game01\" is " + std::to_string(stored)), c.warned);
    // A button decides its look when it first shows: open every page.
    Press("Canvas/Menu/LevelsButton");
    // Starts at 1 because the Levels button has already opened page 0. No page is closed in
    // between, so all of them are open at once for the checks below.
    for (std::size_t p = 1; p < Manager()->levelPanelsList.size(); ++p) Manager()->OpenLevelPanel(static_cast<int>(p));
    Frames(1);
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      // With every level done no index equals the progress, so there is no current button and all
      // are completed.
      const Look expected = i < progress ? Look::Completed : i == progress ? Look::Current : Look::Locked;
      EXPECT_EQ(LookOf(i), expected);
      ASSERT_NE(Button(i), nullptr);
      EXPECT_EQ(Button(i)->indexOfButton, i);
      EXPECT_EQ(Button(i)->levelLocked, expected == Look::Locked);
      const std::string number = std::to_string(i + 1);
      // Both labels are checked whichever look is showing, as each look has a number of its own.
      EXPECT_EQ(Obj(ButtonPath(i) + "/Completed/Number")->GetComponent<pel::Text>()->text, number);
      EXPECT_EQ(Obj(ButtonPath(i) + "/Current/Number")->GetComponent<pel::Text>()->text, number);
    }
    // Closes all the pages opened above, so that Play is pressed from the plain menu.
    for (std::size_t p = 0; p < Manager()->levelPanelsList.size(); ++p) Manager()->CloseLevelPanel(static_cast<int>(p));
    Frames(1);
    // Begun only now because the Levels button traces a button_click too, and exactly one is
    // expected below.
    pel::ScopedTraceCapture trace;
    Press("Canvas/Menu/PlayButton");
    ASSERT_EQ(rt().activeSceneIndex(), 1);
    EXPECT_NE(Obj("PlayScene"), nullptr);
    // When every level is done, Play goes back to the first level, although the index held until
    // then was the level count.
    EXPECT_EQ(Globals::Instance()->levelIndex, c.playStarts == -1 ? static_cast<int>(stored) : c.playStarts);
    const auto starts = Events(trace, "start_stage");
    ASSERT_EQ(starts.size(), 1u);
    // The event counts levels from 1, so level index 5 is traced as stage 6.
    EXPECT_EQ(starts[0].Text("stageid"), std::to_string(Globals::Instance()->levelIndex + 1));
    const auto clicks = Events(trace, "button_click");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Text("type"), "start");
    EXPECT_EQ(*Vendor::RecordCheckPointTime, Vendor::GetTimeStamp()) << "the level's ad state restarted";
    EXPECT_NE(TimeManager::instance()->Stage_Time(), 0) << "the stage clock runs";
  }
}

TEST_F(MenuTest, AfterFiveLevelsALockedButtonOnlyBuzzesAndACompletedOneReplaysItsLevel) {
  pel::Prefs::SetInt(LevelManager::kProgressKey, 5);
  BootToReadyMenu();
  pel::ScopedTraceCapture trace;
  Press("Canvas/Menu/LevelsButton");
  ASSERT_TRUE(Shown("Canvas/LevelPage1"));
  ASSERT_EQ(Events(trace, "button_click").size(), 1u);
  EXPECT_EQ(Events(trace, "button_click")[0].Text("type"), "levelpanel");

  // The counter is compared with its value before the tap, so buzzes from earlier presses do not
  // matter.
  const int hapticsBefore = pel::Haptics::Count(pel::HapticImpact::Light);
  // With five levels done, index 5 is the current level and index 6 the first locked one.
  Press(ButtonPath(6));
  // Extra frames beyond those in Press, so a level start that came late would still be caught by
  // the scene check.
  Frames(3);
  EXPECT_EQ(pel::Haptics::Count(pel::HapticImpact::Light), hapticsBefore + 1);
  EXPECT_EQ(rt().activeSceneIndex(), 0) << "a locked level does not start";
  EXPECT_TRUE(Events(trace, "start_stage").empty());

  Press(ButtonPath(2));
  ASSERT_EQ(rt().activeSceneIndex(), 1);
  EXPECT_EQ(Globals::Instance()->levelIndex, 2);
  ASSERT_EQ(Events(trace, "start_stage").size(), 1u);
  EXPECT_EQ(Events(trace, "start_stage")[0].Text("stageid"), "3");
  EXPECT_EQ(pel::Prefs::GetInt(LevelManager::kProgressKey), 5) << "replaying never lowers the progress";
}

TEST_F(MenuTest, WithEveryLevelDoneTheLastButtonStartsTheLastLevel) {
  // Booted once just to learn the level count; the progress stored next is seen by the run that
  // NewRun starts.
  Boot();
  const int count = LevelCount();
  pel::Prefs::SetInt(LevelManager::kProgressKey, count);
  NewRun();
  Frames(kHealthFrames);
  // Pressed without looking first: nothing in this test has accepted the terms yet, so the panel
  // is up.
  Press("Canvas/PrivacyPanel/Card/Continue");
  Press("Canvas/Menu/LevelsButton");
  // The last level's button is on the last page: one page of sixteen per world.
  for (int page = 1; page <= (count - 1) / 16; ++page) {
    // With 40 levels the last index is 39 and 39 / 16 = 2, so two taps on the arrow lead from page
    // 1 to page 3. With 16 levels or fewer the loop does not run. The button must stay hidden
    // until its own page is reached.
    EXPECT_FALSE(Shown(ButtonPath(count - 1)));
    Press("Canvas/LevelPage" + std::to_string(page) + "/Card/NextPage");
  }
  Press(ButtonPath(count - 1));
  ASSERT_EQ(rt().activeSceneIndex(), 1);
  EXPECT_EQ(Globals::Instance()->levelIndex, count - 1);
}

TEST_F(MenuTest, SoundAndMusicSwitchesShowTheirOffMarkers) {
  BootToReadyMenu();
  Press("Canvas/Menu/SettingsButton");
  ASSERT_TRUE(Shown("Canvas/SettingPanel"));
  // Both switches start on. Each is then checked through the manager's state as well as its
  // marker, so the two cannot drift apart unnoticed.
  EXPECT_FALSE(Shown("Canvas/SettingPanel/Card/Sound/Off"));
  EXPECT_FALSE(Shown("Canvas/SettingPanel/Card/Music/Off"));

  Press("Canvas/SettingPanel/Card/Sound");
  EXPECT_FALSE(SoundManager::instance().SoundState());
  EXPECT_TRUE(Shown("Canvas/SettingPanel/Card/Sound/Off"));
  Press("Canvas/SettingPanel/Card/Sound");
  EXPECT_TRUE(SoundManager::instance().SoundState()) << "twice leaves effects on";
  EXPECT_FALSE(Shown("Canvas/SettingPanel/Card/Sound/Off"));

  Press("Canvas/SettingPanel/Card/Music");
  EXPECT_FALSE(SoundManager::instance().MusicState());
  // Switching music off must also stop the source that is already playing, not just change the
  // stored state.
  EXPECT_FALSE(SoundManager::instance().MusicSource()->isPlaying());
  EXPECT_TRUE(Shown("Canvas/SettingPanel/Card/Music/Off"));

  Press("Canvas/SettingPanel/Card/Done");
  EXPECT_FALSE(Shown("Canvas/SettingPanel"));
  Press("Canvas/Menu/SettingsButton");
  EXPECT_TRUE(Shown("Canvas/SettingPanel/Card/Music/Off")) << "reopening shows the switch as it stands";
  EXPECT_FALSE(Shown("Canvas/SettingPanel/Card/Sound/Off"));
}

TEST_F(MenuTest, PrivacyAndTermsLinksOpenTheirPages) {
  BootToReadyMenu();
  Press("Canvas/Menu/SettingsButton");
  pel::ScopedTraceCapture trace;
  // The addresses are traced even though SetUp keeps the browser from opening, so the links can be
  // checked without leaving the game.
  Press("Canvas/SettingPanel/Card/PrivacyLink");
  Press("Canvas/SettingPanel/Card/TermsLink");
  const auto urls = trace.OfKind("url");
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_NE(urls[0].Text("url"), urls[1].Text("url"));
  // A search limited to position 0 is a starts-with test: it gives 0 only when the address begins
  // with the prefix.
  EXPECT_EQ(urls[0].Text("url").rfind("https://", 0), 0u) << urls[0].Text("url");
}

TEST_F(MenuTest, APageIndexOutsideTheListIsLoggedAndIgnored) {
  BootToReadyMenu();
  LevelManager* manager = Manager();
  ASSERT_NE(manager, nullptr);
  const int hapticsBefore = pel::Haptics::Count(pel::HapticImpact::Light);
  // Indices run from 0 to pages - 1, so this count is the first one past the end; the -1 below is
  // the nearest one before the start.
  const int pages = static_cast<int>(manager->levelPanelsList.size());
  pel::ScopedTraceCapture trace;
  manager->OpenLevelPanel(pages);
  manager->CloseLevelPanel(-1);
  EXPECT_TRUE(log_->Contains("OpenLevelPanel: no level page " + std::to_string(pages)));
  EXPECT_TRUE(log_->Contains("CloseLevelPanel: no level page -1"));
  // A refused index must have no side effects: no buzz, no analytics event and, a few frames
  // later, no change of scene.
  EXPECT_EQ(pel::Haptics::Count(pel::HapticImpact::Light), hapticsBefore);
  EXPECT_TRUE(Events(trace, "button_click").empty());
  Frames(2);
  EXPECT_EQ(rt().activeSceneIndex(), 0);
}

TEST_F(MenuTest, PageArrowsAndCloseMoveBetweenPages) {
  BootToReadyMenu();
  const int pages = static_cast<int>(Manager()->levelPanelsList.size());
  // The worlds' pages, then My levels.
  const auto page = [&](int p) {
    return "Canvas/" + Manager()->levelPanelsList[static_cast<std::size_t>(p - 1)]->name();
  };
  // The player's own levels come last in the list, after the worlds. The walk below passes through
  // them as the final page.
  EXPECT_EQ(page(pages), "Canvas/MyLevelsPage");
  Press("Canvas/Menu/LevelsButton");
  ASSERT_TRUE(Shown("Canvas/LevelPage1"));
  Press("Canvas/LevelPage1/Card/PrevPage");
  EXPECT_TRUE(Shown("Canvas/LevelPage1")) << "there is no page before the first";
  // The last page is left out of the loop, as it has no successor; its arrow is tried separately
  // afterwards.
  for (int p = 1; p < pages; ++p) {
    Press(page(p) + "/Card/NextPage");
    EXPECT_FALSE(Shown(page(p)));
    EXPECT_TRUE(Shown(page(p + 1)));
  }
  const std::string last = page(pages);
  Press(last + "/Card/NextPage");
  EXPECT_TRUE(Shown(last)) << "there is no page after the last";
  Press(last + "/Card/Close");
  EXPECT_FALSE(Shown(last));
  EXPECT_TRUE(Shown("Canvas/Menu/PlayButton"));
}

// Where there is no page to go to, the arrow looks disabled: drawn in the pale disabled tint
// where an arrow that pages shows its full colour; each page shows its own pair as the player
// pages on.
TEST_F(MenuTest, PageArrowsLookDisabledWhereThereIsNoPageToGoTo) {
  BootToReadyMenu();
  const int pages = static_cast<int>(Manager()->levelPanelsList.size());
  ASSERT_GE(pages, 2);
  Press("Canvas/Menu/LevelsButton");
  // The full colour of an arrow that pages, with channels from 0 to 1. A change to the button's
  // colour in the scene has to be followed here.
  const pel::Color purple{0.49f, 0.42f, 0.94f, 1};
  // The sum of the three channel differences, with alpha ignored. It tells how far apart two
  // colours are, but not which one is lighter.
  auto distance = [](pel::Color a, pel::Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
  };
  for (int p = 1; p <= pages; ++p) {
    SCOPED_TRACE(p);
    const std::string card = "Canvas/" + Manager()->levelPanelsList[static_cast<std::size_t>(p - 1)]->name() + "/Card";
    Frames(30);  // the card's pop-in is over
    // The capture is asked for first and filled by the frame that follows, so the picture may be
    // read only after Frames(1).
    pel::RenderSystem::Get().RequestCapture(dataDir_ + "/page.png");
    Frames(1);
    const pel::Surface& picture = pel::RenderSystem::Get().frame();
    for (const char* arrow : {"PrevPage", "NextPage"}) {
      SCOPED_TRACE(arrow);
      // On page 1 only the arrow back is disabled and on the last page only the arrow forward, so
      // with at least two pages both looks are seen for each arrow.
      const bool pages_on = std::string(arrow) == "PrevPage" ? p > 1 : p < pages;
      pel::GameObject* o = Obj(card + "/" + arrow);
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->GetComponent<pel::Button>()->interactable, pages_on);
      // Inside the round button, clear of the white arrow on it.
      const pel::Rect r = o->GetComponent<pel::RectTransform>()->ScreenRect();
      // For a button 100 pixels wide at x = 200 this reads x = 288, at half its height: 12 pixels
      // inside the right edge.
      const pel::Color seen = picture.GetPixel(static_cast<int>(r.x + r.width * 0.88f),
                                               static_cast<int>(r.y + r.height * 0.5f));
      if (pages_on) {
        EXPECT_LT(distance(seen, purple), 0.08f) << seen.r << " " << seen.g << " " << seen.b;
      } else {
        EXPECT_GT(distance(seen, purple), 0.4f) << "paler than an arrow that pages";
        // Distance alone would accept a darker tint too. The purple sums to 1.85, so the seen
        // colour must sum to more than 2.15 out of 3.
        EXPECT_GT(seen.r + seen.g + seen.b, purple.r + purple.g + purple.b + 0.3f);
      }
    }
    if (p < pages) Press(card + "/NextPage");
  }
}

// Without any program to open pages with (no xdg-open on the PATH), a link says so on screen,
// with its address, in the player's language; the notice goes after a while or at a tap.
TEST_F(MenuTest, APageThatCannotBeOpenedIsToldOnScreenWithItsAddress) {
  // An empty folder that becomes the whole PATH, so that no program can be found to open the page.
  const std::string bin = dataDir_ + "/bin";
  std::filesystem::create_directories(bin);
  // SetUp switched the browser off for the tests; here that is lifted, so the link takes its usual
  // way and fails at the empty PATH. Both settings are scoped to this test.
  pel::test::ScopedEnv browser("PELMORA_NO_BROWSER", nullptr);
  pel::test::ScopedEnv path("PATH", bin.c_str());
  struct Case {
    const char* language;
    const char* says;
  };
  // The two languages also share out the two ways the notice goes: the English run taps it away,
  // the Chinese one waits for it to leave.
  for (const Case c : {Case{"en", "This page could not be opened"}, Case{"zh-Hans", "无法打开该网页"}}) {
    SCOPED_TRACE(c.language);
    NewRun();
    pel::Localization::Get().SetLanguage(c.language);
    Frames(kHealthFrames);
    // Only the first of the two runs meets the panel; its acceptance is stored and holds for the
    // second.
    if (Shown("Canvas/PrivacyPanel")) Press("Canvas/PrivacyPanel/Card/Continue");
    Press("Canvas/Menu/SettingsButton");
    EXPECT_FALSE(Shown("PageNotice/Panel"));
    pel::ScopedTraceCapture trace;
    Press("Canvas/SettingPanel/Card/PrivacyLink");
    const auto urls = trace.OfKind("url");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0].Text("launched"), "false");
    ASSERT_TRUE(Shown("PageNotice/Panel"));
    const std::string said = Obj("PageNotice/Panel/Text")->GetComponent<pel::Text>()->text;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find(urls[0].Text("url")), std::string::npos) << said;
    // 840 frames, 14 seconds at 60 a second. The notice must still be up then and gone two seconds
    // later, which puts its time between about 14 and 16 seconds; a change to that time has to
    // keep to this window or move it.
    Frames(14 * 60);
    ASSERT_TRUE(Shown("PageNotice/Panel")) << "long enough to copy the address";
    if (std::string(c.language) == "en") {
      Press("PageNotice/Panel");
      EXPECT_FALSE(Shown("PageNotice/Panel")) << "a tap puts it away";
    } else {
      Frames(2 * 60);
      EXPECT_FALSE(Shown("PageNotice/Panel")) << "the notice goes after its time";
    }
  }
}

}  // namespace
