// What the player keeps, and is told, when the preferences store cannot be written: the game
// run through its frame loop on a data folder it may only read, and on a disk that fills up.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/PrefsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/flow/AccessSettings.h"
#include "game/flow/Globals.h"
#include "game/flow/LaunchRequest.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

namespace fs = std::filesystem;

// Makes the preferences store fail in two ways and reads the on-screen notice after each. One case
// seeds the file, closes the runtime and forks a child without root rights, which plays on the
// locked folder and sends its verdict back through a pipe. The other stays in one process and caps
// the size of the database through the store's own connection. Both end with a fresh runtime, so
// that the last values compared come from disk and not from memory.
class StoreOnScreen : public EngineTest {
 protected:
  bool NoticeShown() const {
    GameObject* panel = runtime_->FindByPath("StoreNotice/Panel");
    return panel && panel->activeInHierarchy();
  }
  std::string NoticeText() const {
    GameObject* label = runtime_->FindByPath("StoreNotice/Panel/Text");
    Text* text = label ? label->GetComponent<Text>() : nullptr;
    return text ? text->text : std::string();
  }
};

// The checks of the child that runs the game without root; "" when they all hold.
std::string PlayOnAReadOnlyFolder(RuntimeOptions options) {
  // Runs in the forked child, where a failed assertion would not reach the parent's results, so
  // each check returns its reason as text and the first failure ends the run.
  Runtime rt(options);
  if (!rt.LoadSceneNow(0)) return "the menu did not load";
  rt.RunFrames(5);
  auto& store = rt.Service<PrefsStore>();
  if (!store.readOnly()) return "the store was not opened read-only";
  if (Prefs::GetInt("game01") != 5)
    return "the stored progress was not read: " + std::to_string(Prefs::GetInt("game01"));
  if (Prefs::GetInt("ISPRIVACY", 1) != 0) return "the stored consent was not read";
  if (!Globals::Instance() || Globals::Instance()->levelIndex != 5) return "the menu does not show the progress";
  GameObject* panel = rt.FindByPath("StoreNotice/Panel");
  if (!panel || !panel->activeInHierarchy()) return "no notice on screen";
  GameObject* label = rt.FindByPath("StoreNotice/Panel/Text");
  const std::string text = label && label->GetComponent<Text>() ? label->GetComponent<Text>()->text : "";
  if (text.find(options.dataDir) == std::string::npos) return "the notice does not name the folder: " + text;
  Prefs::SetInt("game01", 6);
  if (Prefs::GetInt("game01") != 6) return "this run's change is not kept in memory";
  rt.RunFrames(400);
  if (panel->activeInHierarchy()) return "the notice stays up";
  rt.RunFrames(60);
  if (panel->activeInHierarchy()) return "the notice came back";
  return "";
}

TEST_F(StoreOnScreen, AReadOnlyDataFolderStillGivesTheProgressAndTellsThePlayerOnce) {
  Prefs::SetInt("game01", 5);
  Prefs::SetInt("ISPRIVACY", 0);
  // Closes the store so that 5 and 0 are on disk before the rights change and the time stamp is
  // read; the child then opens the file afresh.
  runtime_.reset();
  const bool root = geteuid() == 0;
  const passwd* nobody = root ? getpwnam("nobody") : nullptr;
  if (root && !nobody) GTEST_SKIP() << "running as root and there is no user 'nobody' to drop to";
  // Root ignores permissions: the child drops to nobody, for whom a folder of root's is read-only.
  ASSERT_EQ(chmod(dataDir_.c_str(), root ? 0755 : 0555), 0);
  // Everyone may read the file, so the child can load the values. Without root its owner could
  // still write it, and it is the 0555 folder that refuses new files such as a journal.
  ASSERT_EQ(chmod((fs::path(dataDir_) / "prefs.sqlite").c_str(), 0644), 0);
  const auto before = fs::last_write_time(fs::path(dataDir_) / "prefs.sqlite");

  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  RuntimeOptions options = Options();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    std::string result;
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (root && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
      result = "could not drop to nobody";
    else if (geteuid() == 0) result = "still root";
    else result = PlayOnAReadOnlyFolder(options);
    // An empty result would look the same as a child that died before reporting, so success is
    // sent as a word.
    if (result.empty()) result = "ok";
    if (write(pipeFds[1], result.data(), result.size()) < 0) _exit(3);
    // _exit leaves without returning into the test runner, which would otherwise carry on with the
    // remaining cases in the child.
    _exit(0);
  }
  // While the parent holds a write end, read cannot report the end of the data and the loop below
  // would wait for ever.
  close(pipeFds[1]);
  std::string result;
  char buf[512];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(result, "ok");

  chmod(dataDir_.c_str(), 0700);
  EXPECT_EQ(fs::last_write_time(fs::path(dataDir_) / "prefs.sqlite"), before) << "the file was not touched";
  runtime_ = std::make_unique<Runtime>(Options());
  EXPECT_EQ(Prefs::GetInt("game01"), 5) << "the read-only run's change was never written";
}

TEST_F(StoreOnScreen, ASaveThatFailsIsToldOnScreenOnceAndSavedWhenTheDiskHasRoomAgain) {
  Prefs::SetInt("ISPRIVACY", 0);
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Frames(2);
  EXPECT_FALSE(NoticeShown());
  // The disk is full: the file may not grow by a page.
  sqlite3* db = rt().Service<PrefsStore>().connection();
  ASSERT_NE(db, nullptr);
  // SQLite does not set the cap below the current size, so 1 freezes the file at the pages it has.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  // At SQLite's default page of 4096 bytes, 20000 letters take about five pages, so the write has
  // to grow the file.
  Prefs::SetString("vantu_user_id", std::string(20000, 'u'));
  Prefs::SetInt("game01", 3);
  Frames(2);
  EXPECT_TRUE(NoticeShown());
  EXPECT_NE(NoticeText().find("could not be saved"), std::string::npos) << NoticeText();
  EXPECT_EQ(log_->Count("[Prefs] could not save"), 1) << "logged once, not on every try";
  EXPECT_EQ(Prefs::GetInt("game01"), 3) << "the run goes on with the change";
  Frames(420);
  EXPECT_FALSE(NoticeShown());
  // Room again: the kept changes are written on a later try.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
  Frames(320);
  EXPECT_EQ(rt().Service<PrefsStore>().pendingWrites(), 0u);
  EXPECT_FALSE(NoticeShown()) << "told once per run";
  Restart();
  EXPECT_EQ(Prefs::GetInt("game01"), 3);
  EXPECT_EQ(Prefs::GetString("vantu_user_id").size(), 20000u);
}

// The notice of a save that failed comes while a level runs (a full disk at the win, when the
// progress is written): at every window shape and UI size it covers none of the play scene's
// buttons, nor those of the level-complete card.
class StoreNoticeInPlay : public StoreOnScreen {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = StoreOnScreen::Options();
    o.screenWidth = w_;
    o.screenHeight = h_;
    return o;
  }
  void Started() override { LaunchRequest::Set({1, false}); }

  // Buttons that show, outside the notice, and those the notice's panel covers.
  std::vector<std::string> Covered() {
    const Rect notice = runtime_->FindByPath("StoreNotice/Panel")->GetComponent<RectTransform>()->ScreenRect();
    std::vector<std::string> covered;
    for (Button* b : rt().FindObjectsOfType<Button>()) {
      if (b->gameObject()->name() == "Shield") continue;
      const Rect r = b->GetComponent<RectTransform>()->ScreenRect();
      if (notice.x < r.xMax() && r.x < notice.xMax() && notice.y < r.yMax() && r.y < notice.yMax())
        covered.push_back(b->gameObject()->name());
    }
    return covered;
  }
  int w_ = 720, h_ = 1280;
};

TEST_F(StoreNoticeInPlay, CoversNoPlayButtonAtAnyWindowShapeOrUiSize) {
  struct Case {
    int w, h, percent;
  } cases[] = {{720, 1280, 100}, {720, 1280, 150}, {1280, 720, 125}, {1280, 480, 150}, {400, 1000, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.percent) + " %");
    w_ = c.w;
    h_ = c.h;
    runtime_.reset();  // a first run on an empty folder
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
    fs::create_directories(dataDir_, ec);
    Restart();
    Prefs::SetInt("ISPRIVACY", 0);
    Prefs::SetInt(AccessSettings::kUiScaleKey, c.percent);
    Restart();
    ASSERT_TRUE(rt().LoadSceneNow(0));
    Frames(3);
    ASSERT_NE(rt().FindByPath("Canvas/HomeButton"), nullptr);
    sqlite3* db = rt().Service<PrefsStore>().connection();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    Prefs::SetString("filler", std::string(20000, 'f'));
    ASSERT_TRUE(EventSystem::current()->PressPath("Canvas/SkipButton"));  // the win writes the progress
    Frames(40);
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(Covered(), std::vector<std::string>{}) << "over the level-complete card";
    Frames(30);  // past the card's first moment, which takes presses
    ASSERT_TRUE(EventSystem::current()->PressPath("Canvas/AfterGameUI/Retry"));
    Frames(3);
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(Covered(), std::vector<std::string>{}) << "over the level";
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
  }
}

}  // namespace
}  // namespace pel::test
