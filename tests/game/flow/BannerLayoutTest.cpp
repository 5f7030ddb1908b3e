// The bottom banner and the level at five window shapes, through the frame loop from the menu's
// Play on the stand-in network of tests/resources/ads (full fill, 0.5 s loads): the banner's
// share of the window's height, the level's place and the play buttons' sizes in the level's
// first frame and in every frame after, until and after the banner arrives (identical: the rows
// are kept from the start); and the same without ads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/Manager.h"
#include "kits/ads/AdNetwork.h"
#include "monetization/AdsManager.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

const char* const kPlayButtons[] = {"Canvas/HomeButton", "Canvas/RetryButton", "Canvas/SkipButton",
                                    "Canvas/HintButton"};

// Where the level and its buttons are on the screen.
struct Layout {
  Vec2 levelTopLeft, levelBottomRight;
  std::vector<Rect> buttons;
};

class BannerLayout : public EngineTest {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.resourceRoots.insert(o.resourceRoots.begin(), o.resourceRoots.front() + "/ads");
    o.screenWidth = w_;
    o.screenHeight = h_;
    return o;
  }
  void Started() override {
    if (direct_) LaunchRequest::Set({1, false});
  }

  enum class Ads { None, FirstPlay, LaterRun };

  // A run at the size. FirstPlay: the privacy terms were accepted, the menu starts the SDK and
  // its first Play asks for the banner. LaterRun: a banner was asked for in an earlier run, so
  // the SDK's banner timer brings it back; Play is pressed as soon as the SDK runs. None:
  // straight into level 1 on a new install, where nothing starts the ads.
  void Run(int w, int h, Ads ads) {
    w_ = w;
    h_ = h;
    direct_ = ads == Ads::None;
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
    std::filesystem::create_directories(dataDir_, ec);
    Restart();
    if (ads != Ads::None) Prefs::SetInt("ISPRIVACY", 0);
    if (ads == Ads::LaterRun) Prefs::SetInt(AdsManager::kFirstShowBanner, 1);
    ASSERT_TRUE(rt().LoadSceneNow(0));
    if (ads != Ads::None) {
      for (int f = 0; f < 240 && !AdsManager::instance(); ++f) Frames(1);
      ASSERT_NE(AdsManager::instance(), nullptr);
      if (ads == Ads::FirstPlay) Frames(30);
      ASSERT_TRUE(EventSystem::current()->PressPath("Canvas/Menu/PlayButton"));
    }
    // The load takes effect at the end of the frame; the level's first picture is the next.
    for (int f = 0; f < 3 && !Manager::Instance(); ++f) Frames(1);
    ASSERT_NE(Manager::Instance(), nullptr);
    Frames(1);
  }

  static Layout Measure() {
    Layout l;
    const Camera* camera = Camera::main();
    EXPECT_NE(camera, nullptr);
    if (!camera) return l;
    l.levelTopLeft = camera->WorldToScreenPoint(Vec2{-4.6f, 8});
    l.levelBottomRight = camera->WorldToScreenPoint(Vec2{4.6f, -8});
    for (const char* path : kPlayButtons) {
      GameObject* o = Runtime::Current().FindByPath(path);
      EXPECT_TRUE(o && o->activeInHierarchy()) << path;
      l.buttons.push_back(o ? o->GetComponent<RectTransform>()->ScreenRect() : Rect{});
    }
    return l;
  }

  static void ExpectSame(const Layout& a, const Layout& b, const std::string& when) {
    SCOPED_TRACE(when);
    EXPECT_NEAR(a.levelTopLeft.x, b.levelTopLeft.x, 0.01f);
    EXPECT_NEAR(a.levelTopLeft.y, b.levelTopLeft.y, 0.01f);
    EXPECT_NEAR(a.levelBottomRight.x, b.levelBottomRight.x, 0.01f);
    EXPECT_NEAR(a.levelBottomRight.y, b.levelBottomRight.y, 0.01f);
    ASSERT_EQ(a.buttons.size(), b.buttons.size());
    for (std::size_t i = 0; i < a.buttons.size(); ++i) {
      EXPECT_NEAR(a.buttons[i].x, b.buttons[i].x, 0.01f) << kPlayButtons[i];
      EXPECT_NEAR(a.buttons[i].y, b.buttons[i].y, 0.01f) << kPlayButtons[i];
      EXPECT_NEAR(a.buttons[i].height, b.buttons[i].height, 0.01f) << kPlayButtons[i];
    }
  }

  int w_ = 720, h_ = 1280;
  bool direct_ = false;
};

TEST_F(BannerLayout, TheBannerTakesAtMostATenthOfTheHeightAndTheLevelNeverMovesWhenItArrives) {
  struct Case {
    int w, h;
    int banner;          // its rows when it shows
    float buttonNoAds;   // the home button's height in pixels without a banner
    float buttonBanner;  // and with one
  } cases[] = {
      // The canvas fits 720x1280 into the rows left open: scale min(w / 720, rows / 1280), the
      // corner buttons 92 units high.
      {720, 1280, 112, 92.0f, 83.95f},  {1280, 720, 72, 51.75f, 46.58f},    {1280, 480, 48, 34.5f, 31.05f},
      {400, 1000, 100, 51.11f, 51.11f}, {1440, 2560, 200, 184.0f, 169.63f},
  };
  for (const Case& c : cases) {
    for (Ads mode : {Ads::None, Ads::FirstPlay, Ads::LaterRun}) {
      const bool ads = mode != Ads::None;
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) +
                   (mode == Ads::None        ? " without ads"
                    : mode == Ads::FirstPlay ? " with the banner asked for by the first Play"
                                             : " with the banner of an earlier run"));
      Run(c.w, c.h, mode);
      if (HasFatalFailure()) return;
      const Layout first = Measure();
      const int expectedRows = ads ? c.banner : 0;
      EXPECT_EQ(Screen::insetBottom(), expectedRows) << "rows kept in the first frame";
      EXPECT_EQ(adnet::AdNetwork::BannerHeightPixels(), 0) << "the banner is still on its way";

      // The level: whole, centred in the rows above the banner's.
      const float open = static_cast<float>(c.h - expectedRows);
      EXPECT_GE(first.levelTopLeft.y, -0.5f);
      EXPECT_LE(first.levelBottomRight.y, open + 0.5f);
      EXPECT_NEAR((first.levelTopLeft.y + first.levelBottomRight.y) * 0.5f, open * 0.5f, 0.5f);
      EXPECT_NEAR((first.levelTopLeft.x + first.levelBottomRight.x) * 0.5f, c.w * 0.5f, 0.5f);
      for (std::size_t i = 0; i < first.buttons.size(); ++i) {
        EXPECT_NEAR(first.buttons[i].height, ads ? c.buttonBanner : c.buttonNoAds, 0.5f) << kPlayButtons[i];
        EXPECT_LE(first.buttons[i].yMax(), open + 0.5f) << kPlayButtons[i] << " lies above the banner";
        EXPECT_GE(first.buttons[i].height, 30.0f) << kPlayButtons[i];
      }

      // Four seconds, frame by frame: the banner comes (1 s after Play at the earliest) and
      // nothing moves.
      int arrived = -1;
      for (int f = 1; f <= 240; ++f) {
        Frames(1);
        if (arrived < 0 && adnet::AdNetwork::BannerHeightPixels() > 0) arrived = f;
        ExpectSame(first, Measure(), "frame " + std::to_string(f));
        if (HasFailure()) return;
      }
      if (ads) {
        ASSERT_GT(arrived, 0) << "the banner showed";
        EXPECT_EQ(adnet::AdNetwork::BannerHeightPixels(), c.banner);
        const float share = static_cast<float>(c.banner) / static_cast<float>(c.h);
        EXPECT_LE(share, 0.1f + 1e-6f) << "the banner's share of the height";
      } else {
        EXPECT_EQ(adnet::AdNetwork::BannerHeightPixels(), 0);
        EXPECT_EQ(Screen::insetBottom(), 0);
      }
    }
  }
}

}  // namespace
}  // namespace pel::test
