// Ads in the game's own menu and play scenes, through the frame loop with UI presses, on the
// stand-in network of tests/resources/ads (full fill, 0.5 s loads, a 5 s interstitial closable
// after 3 s, a 15 s rewarded video closable after 5 s). The player accepted the privacy terms in
// an earlier run. With PELMORA_AD_SHOTS=DIR set, the cases also write the pictures they look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/Autoplay.h"
#include "game/flow/Globals.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/Manager.h"
#include "kits/ads/AdNetwork.h"
#include "monetization/AdsManager.h"
#include "services/SoundManager.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class AdsInPlay : public EngineTest {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.resourceRoots.insert(o.resourceRoots.begin(), o.resourceRoots.front() + "/ads");
    return o;
  }
  void SetUp() override {
    EngineTest::SetUp();
    Prefs::SetInt("ISPRIVACY", 0);
  }

  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  bool Press(const std::string& path) { return EventSystem::current()->PressPath(path); }
  void Shot(const std::string& name) {
    const char* dir = std::getenv("PELMORA_AD_SHOTS");
    if (!dir) return;
    RenderSystem::Get().RequestCapture(std::string(dir) + "/" + name + ".png", [](bool) {});
    Frames(1);
  }

  // The menu after the health notice: the SDK has started and the music plays.
  void BootMenu() {
    ASSERT_TRUE(rt().LoadSceneNow(0));
    Seconds(2);
    ASSERT_NE(AdsManager::instance(), nullptr);
  }
  // Skips the running level and presses Next on its panel.
  void SkipAndNext() {
    ASSERT_NE(Manager::Instance(), nullptr);
    ASSERT_TRUE(Press("Canvas/SkipButton"));
    Seconds(1);
    ASSERT_TRUE(Press("Canvas/AfterGameUI/Next"));
    Frames(2);
  }
  int Interstitials() const {
    int n = 0;
    for (const auto& r : trace.OfKind("ad")) n += r.Text("op") == "show" && r.Text("ad") == "interstitial";
    return n;
  }
  AudioSource* Music() { return SoundManager::instance().MusicSource(); }

  ScopedTraceCapture trace;
};

TEST_F(AdsInPlay, NextShowsAnInterstitialWhenTheCheckpointRuleSaysAndItsCloseReturnsToTheNewLevelWithMusic) {
  BootMenu();
  ASSERT_NE(Music(), nullptr);
  ASSERT_TRUE(Press("Canvas/Menu/PlayButton"));
  Seconds(4);  // the first Play shows the banner
  EXPECT_GT(adnet::AdNetwork::BannerHeightPixels(), 0);
  Shot("level-with-banner");

  SkipAndNext();  // to level index 1: an odd pass after a short level shows nothing
  EXPECT_EQ(Interstitials(), 0);
  EXPECT_FALSE(adnet::AdNetwork::IsShowingFullScreen());
  Seconds(1);
  EXPECT_EQ(Manager::Instance()->levelCounter, 1);

  const std::size_t before = trace.records().size();
  SkipAndNext();  // to level index 2: an even pass with no rewarded video always asks
  EXPECT_EQ(Interstitials(), 1);
  ASSERT_TRUE(adnet::AdNetwork::IsShowingFullScreen());
  EXPECT_TRUE(Music()->isPaused());
  EXPECT_EQ(rt().timeScale(), 0);
  ASSERT_NE(Manager::Instance(), nullptr);
  EXPECT_EQ(Manager::Instance()->levelCounter, 2) << "the next level waits beneath the ad";
  Seconds(1);
  Shot("interstitial");
  Seconds(2.2);
  ASSERT_TRUE(Press(adnet::kCloseButtonPath));
  Frames(2);
  EXPECT_FALSE(adnet::AdNetwork::IsShowingFullScreen());
  EXPECT_TRUE(Music()->isPlaying());
  EXPECT_EQ(rt().timeScale(), 1);
  EXPECT_EQ(Manager::Instance()->levelCounter, 2);

  // The trace of that pass, in order: the policy's adshow, the wake, the show, the close and
  // its success, and the level's start.
  std::vector<std::string> order;
  for (std::size_t i = before; i < trace.records().size(); ++i) {
    const TraceRecord& r = trace.records()[i];
    if (r.kind == "event" && (r.Text("name") == "adshow" || r.Text("name") == "start_stage"))
      order.push_back(r.Text("name") + ":" + r.Text("source") + r.Text("stageid"));
    else if (r.kind == "adevent") order.push_back(r.Text("event") + ":" + r.Text("name"));
    else if (r.kind == "ad" && r.Text("ad") == "interstitial" && r.Text("op") != "loaded")
      order.push_back("network " + r.Text("op"));
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"adshow:nextlevel2", "AdsWake:NextLevel", "network show", "start_stage:3",
                                      "AdsShow:NextLevel", "network close", "network load", "AdsSuccess:NextLevel"}));

  SkipAndNext();  // to level index 3: odd again, and the cool-down runs
  EXPECT_EQ(Interstitials(), 1);
  // The ad events reach the analytics client, whose per-placement counters leave as "ads"
  // records (flushed when the ad takes the focus).
  int adsRecords = 0;
  for (const auto& r : trace.OfKind("http")) adsRecords += r.Text("url").find("/log/pelmora/ads/") != std::string::npos;
  EXPECT_GE(adsRecords, 1);
}

TEST_F(AdsInPlay, ARewardedVideoPaysOnlyWhenWatchedToTheEndThreeTenthsOfASecondAfterItsClose) {
  BootMenu();
  ASSERT_TRUE(Press("Canvas/Menu/PlayButton"));
  Seconds(4);
  struct Case {
    const char* name;
    double watch;
    bool rewarded;
  } cases[] = {{"watched to the end", 15.5, true}, {"closed early", 6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> heard;
    double heardAt = -1;
    AdsManager::instance()->ShowRewardVideo(
        [&](bool success) {
          heard.push_back(success);
          heardAt = Time::timeAsDouble();
        },
        AdLocation::Hint1);
    Frames(2);
    ASSERT_TRUE(adnet::AdNetwork::IsShowingFullScreen());
    EXPECT_TRUE(Music()->isPaused());
    Seconds(c.watch - 1);
    if (c.rewarded) Shot("rewarded-video");
    Seconds(1);
    ASSERT_TRUE(Press(adnet::kCloseButtonPath));
    Frames(1);
    const double closedAt = Time::timeAsDouble();
    EXPECT_TRUE(Music()->isPlaying());
    Seconds(1);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], c.rewarded);
    EXPECT_NEAR(heardAt - closedAt, 0.3, 1.5 / 60);
    Seconds(1);  // the next video loads
  }
}

// Autoplay from the menu, with the shipped settings' compliance login on.
class AdsWithAutoplay : public AdsInPlay {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = AdsInPlay::Options();
    o.resourceRoots.insert(o.resourceRoots.begin() + 1, Resources::DefaultRoots().front());
    return o;
  }
  void Started() override {
    LaunchRequest launch;
    launch.autoplay = true;
    LaunchRequest::Set(launch);
  }
};

TEST_F(AdsWithAutoplay, ClosesEveryAdAndStillWinsEveryLevel) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Autoplay* autoplay = Globals::Instance()->GetComponent<Autoplay>();
  ASSERT_NE(autoplay, nullptr);
  const int levels = static_cast<int>(Globals::Instance()->levelsList.size());
  for (int f = 0; f < levels * 50 * 60 && !autoplay->finished(); ++f) Frames(1);
  ASSERT_TRUE(autoplay->finished());
  ASSERT_EQ(static_cast<int>(autoplay->runs().size()), levels);
  for (const auto& run : autoplay->runs()) EXPECT_TRUE(run.completed) << "level " << run.levelIndex + 1;
  EXPECT_GE(Interstitials(), 2) << "ads were on";
  int closes = 0;
  for (const auto& r : trace.OfKind("ad")) closes += r.Text("op") == "close";
  Frames(2);
  EXPECT_EQ(closes + (adnet::AdNetwork::IsShowingFullScreen() ? 1 : 0), Interstitials());
}

}  // namespace
}  // namespace pel::test
