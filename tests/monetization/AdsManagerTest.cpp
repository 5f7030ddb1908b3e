// The ads manager over the stand-in ad network (tests/resources/ads: full fill, 0.5 s loads),
// with the policy thresholds of tests/resources/monetization (cool-down 40 s).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "kits/ads/AdNetwork.h"
#include "monetization/AdsManager.h"
#include "monetization/Vendor.h"
#include "sdk/ads/VantuAdSDK.h"
#include "services/SoundManager.h"
#include "services/TimeManager.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class AdsManagerTest : public EngineTest {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    // The policy thresholds first, then the ad network's test settings.
    o.resourceRoots.insert(o.resourceRoots.begin() + 1, o.resourceRoots.front() + "/../ads");
    return o;
  }
  std::string ResourceArea() override { return "monetization"; }

  // Changes to fill rates or saved preferences go before this call, because the first loads run
  // inside it. A failed assertion here returns from this helper only, not from the test.
  void Start() {
    TimeManager::Init();
    AdsManager::Init();
    ASSERT_NE(AdsManager::instance(), nullptr);
    Seconds(1.6);  // the first loads are in
  }
  // Adding 0.5 rounds to the nearest frame, so 1.6 s gives 96 frames even if the product falls
  // slightly below 96.
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  // Moves the wall clock without running a frame, so the cool-down can pass while loads and timers
  // stand still.
  void Wait(double seconds) { rt().AdvanceWallClock(seconds); }
  bool PressClose() { return EventSystem::current()->PressPath(adnet::kCloseButtonPath); }
  // Counts requests that were let through, not ads on screen: with a fill rate of 0 a request
  // still adds one, while a refused one adds none.
  int AdShows() const { return trace.Count("event") ? static_cast<int>(Named("adshow").size()) : 0; }
  std::vector<TraceRecord> Named(const std::string& name) const {
    std::vector<TraceRecord> out;
    for (const auto& r : trace.OfKind("event"))
      if (r.Text("name") == name) out.push_back(r);
    return out;
  }

  // Lives as long as the fixture, so records from before a Restart stay in it and counts add up
  // across runs.
  ScopedTraceCapture trace;
};

TEST_F(AdsManagerTest, ForceShowFalseRefusesAtOnceAndLeavesTheCoolDownAlone) {
  Start();
  std::vector<bool> ends;
  AdsManager::instance()->ShowInterstitial([&](bool shown) { ends.push_back(shown); }, AdLocation::NextLevel, false);
  // No frame has run since the request, so the refusal must call back before ShowInterstitial
  // returns.
  EXPECT_EQ(ends, std::vector<bool>{false});
  EXPECT_EQ(AdShows(), 0);
  EXPECT_FALSE(adnet::AdNetwork::IsShowingFullScreen());
  // The cool-down was not started: the next allowed request shows.
  AdsManager::instance()->ShowInterstitial([&](bool shown) { ends.push_back(shown); }, AdLocation::NextLevel, true);
  EXPECT_EQ(ends.size(), 1u) << "an interstitial asked for never calls onEnd";
  EXPECT_EQ(AdShows(), 1);
  EXPECT_TRUE(adnet::AdNetwork::IsShowingFullScreen());
  EXPECT_TRUE(*Vendor::CheckPointFVHasShown);
  const auto shows = Named("adshow");
  EXPECT_EQ(shows[0].Text("type"), "fv");
  EXPECT_EQ(shows[0].Text("source"), "nextlevel");
}

TEST_F(AdsManagerTest, TheCoolDownRefusesTheSecondInterstitialEvenWhenTheFirstNeverShowed) {
  // Set before Start so that no interstitial is loaded; the first request then passes the policy
  // but has nothing to show.
  adnet::AdNetwork::Settings().fillRateInterstitial = 0;
  Start();
  std::vector<bool> ends;
  AdsManager::instance()->ShowInterstitial([&](bool s) { ends.push_back(s); }, AdLocation::Reset, true);
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(AdShows(), 1);
  Wait(39);
  AdsManager::instance()->ShowInterstitial([&](bool s) { ends.push_back(s); }, AdLocation::Reset, true);
  EXPECT_EQ(ends, std::vector<bool>{false});
  EXPECT_EQ(AdShows(), 1) << "a refused request traces nothing";
  // 39 + 1 reaches the 40 s limit exactly, so the limit itself counts as elapsed. It also proves
  // that the refusal at 39 s did not restart the cool-down.
  Wait(1);
  AdsManager::instance()->ShowInterstitial([&](bool s) { ends.push_back(s); }, AdLocation::Reset, true);
  EXPECT_EQ(AdShows(), 2) << "exactly the cool-down later it is let through";
}

TEST_F(AdsManagerTest, TwoRewardedRequestsKeepOnlyTheSecondCallbackWhichHearsTheRewardAfterTheClose) {
  Start();
  std::vector<std::string> heard;
  AdsManager* ads = AdsManager::instance();
  ads->ShowRewardVideo([&](bool s) { heard.push_back(std::string("first:") + (s ? "T" : "F")); }, AdLocation::Hint1);
  ads->ShowRewardVideo([&](bool s) { heard.push_back(std::string("second:") + (s ? "T" : "F")); }, AdLocation::Hint2);
  // Long enough for the reward to be earned before the close, so the callback hears true.
  Seconds(16);
  ASSERT_TRUE(PressClose());
  Frames(1);
  const double closedAt = Time::timeAsDouble();
  while (heard.empty() && Time::timeAsDouble() - closedAt < 2) Frames(1);
  EXPECT_EQ(heard, std::vector<std::string>{"second:T"});
  // The callback comes about 0.3 s after the close, not with it. The tolerance is one and a half
  // frames, 0.025 s, as time moves in whole frames.
  EXPECT_NEAR(Time::timeAsDouble() - closedAt, 0.3, 1.5 / 60);
  EXPECT_TRUE(log_->Contains("REWARDSUCCESSTrueCALLBACKFalse"));
  const auto shows = Named("adshow");
  ASSERT_EQ(shows.size(), 2u);
  EXPECT_EQ(shows[1].Text("type"), "rv");
  EXPECT_EQ(shows[1].Text("source"), "hint2");
}

TEST_F(AdsManagerTest, MusicPausesForAFullScreenAdAndPlaysAgainWhenItClosesOrCannotShow) {
  SoundManager& sound = SoundManager::instance();
  // Music has to be playing before the ad opens, or there would be no source to pause.
  sound.PlayBgMusic(SoundType::BGM_Music, 1, true);
  ASSERT_NE(sound.MusicSource(), nullptr);
  Start();
  AdsManager::instance()->ShowRewardVideo(nullptr, AdLocation::Hint1);
  EXPECT_TRUE(sound.MusicSource()->isPaused());
  Seconds(6);
  ASSERT_TRUE(PressClose());
  Frames(1);
  EXPECT_TRUE(sound.MusicSource()->isPlaying()) << "closed early, the music is back";
  // No video ready (it is loading again): the request ends at once and the music never stops.
  AdsManager::instance()->ShowRewardVideo(nullptr, AdLocation::Hint1);
  EXPECT_TRUE(sound.MusicSource()->isPlaying());
}

TEST_F(AdsManagerTest, TheBannerTimerShowsTheBannerOnlyAfterTheFirstPlayHasShownIt) {
  struct Case {
    int firstShowBanner;
    bool shown;
  } cases[] = {{0, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstShowBanner);
    Restart();
    // Written after Restart and before Start, so the manager finds it when it initialises. Setting
    // it in both cases keeps one case's value from reaching the next.
    Prefs::SetInt(AdsManager::kFirstShowBanner, c.firstShowBanner);
    // The trace spans both cases, so only the difference from this count belongs to the current
    // one.
    const int before = AdShows();
    Start();
    Seconds(6);  // the timer fires after 2 s; the banner shows at its first check that finds it
    EXPECT_EQ(adnet::AdNetwork::BannerHeightPixels() > 0, c.shown);
    EXPECT_EQ(AdShows() - before, c.shown ? 1 : 0);
  }
}

}  // namespace
}  // namespace pel::test
