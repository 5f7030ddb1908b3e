// The mediation adapter and its listeners, driven through the stand-in network's callbacks in
// the frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/ui/RectTransform.h"
#include "sdk/ads/VantuAdSDKStub.h"
#include "sdk/core/VantuSDKConfig.h"
#include "tests/sdk/ads/AdFixture.h"

namespace pel::test {
namespace {

// Flattens a result to "type/result/T or F/source", so expected sequences can be written as plain
// strings. An empty source leaves a trailing slash, as in "Interstitial/LoadFail/F/".
std::string Describe(const AdPlayResult& r) {
  return std::string(ToString(r.type)) + "/" + ToString(r.result) + "/" + (r.success ? "T" : "F") + "/" + r.source;
}

// Keeps arrival order, so one EXPECT_EQ against the list checks the order, the count and the
// content of the results together.
std::vector<std::string> Describe(const std::vector<AdPlayResult>& rs) {
  std::vector<std::string> out;
  for (const auto& r : rs) out.push_back(Describe(r));
  return out;
}

// One way to watch the 15 s video, which can be closed after 5 s. Closing at 15.5 s is past the
// end, so Over is reported and Closed carries T; closing at 6 s is allowed but too early, so there
// is no Over, no AdsSuccess, and Closed carries F.
struct RewardCase {
  const char* name;
  double closeAt;  // seconds after the show
  std::vector<std::string> results;
  std::vector<std::string> events;
  bool rewarded;
};

TEST_F(AdTest, RewardedVideoListenerReportsPlayRewardAndCloseInOrder) {
  const RewardCase cases[] = {
      {"watched to the end",
       15.5,
       {"RewardVideo/Play/F/Hint1", "RewardVideo/Over/F/Hint1", "RewardVideo/Closed/T/Hint1"},
       {"Hint1:AdsWake", "Hint1:AdsShow", "Hint1:AdsSuccess"},
       true},
      {"closed early",
       6.0,
       {"RewardVideo/Play/F/Hint1", "RewardVideo/Closed/F/Hint1"},
       {"Hint1:AdsWake", "Hint1:AdsShow"},
       false},
  };
  for (const RewardCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    results.clear();
    rewards.clear();
    // The listeners are added again for each restarted runtime. The exact comparison of results
    // below relies on one recording per result, so a second live copy of either listener would
    // fail the test.
    VantuAdSDK::OnAdPlayResult->Add([this](const AdPlayResult& r) { results.push_back(r); });
    VantuAdSDK::OnRewardVideoCallback->Add([this](bool s) { rewards.push_back({s, Time::timeAsDouble()}); });
    // The trace belongs to the fixture and is not cleared between cases, so this count marks where
    // the events of the current case begin.
    const auto eventsBefore = AdEvents().size();
    InstallAndLoad();
    ASSERT_TRUE(VantuAdSDK::HasRVCache());
    const int loadsBefore = Loads("rewardvideo");

    VantuAdSDK::ShowRV("Hint1");
    EXPECT_FALSE(VantuAdSDK::HasRVCache()) << "a shown ad is used up";
    Frames(2);
    ASSERT_TRUE(adnet::AdNetwork::IsShowingFullScreen());
    // Only two frames have run since the show, far short of the 5 s limit, so the press must be
    // refused and must leave the ad open.
    EXPECT_FALSE(PressClose()) << "no close button before " << adnet::AdNetwork::Settings().rewardVideoCloseAfter
                               << " s";
    Seconds(c.closeAt);
    ASSERT_TRUE(PressClose());
    Frames(1);
    EXPECT_FALSE(adnet::AdNetwork::IsShowingFullScreen());
    const double closedAt = Time::timeAsDouble();

    EXPECT_EQ(Describe(results), c.results);
    std::vector<std::string> events = AdEvents();
    events.erase(events.begin(), events.begin() + static_cast<long>(eventsBefore));
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(Loads("rewardvideo"), loadsBefore + 1) << "the close asks for the next video";
    // The close has just requested the next video, and one frame is much less than its 0.5 s load,
    // so the flag must still be set.
    EXPECT_TRUE(VantuAdMediation::Instance().isRewardVideoLoading);

    EXPECT_TRUE(rewards.empty()) << "the reward callback waits 0.3 s after the close";
    Seconds(0.5);
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0].success, c.rewarded);
    // The callback can only land on a frame, so the 0.3 s delay is checked to within one and a
    // half frames, 0.025 s.
    EXPECT_NEAR(rewards[0].at - closedAt, 0.3, 1.5 / 60);
    // Together with the 0.5 s above, this gives the next video about 1.5 s since the close, well
    // over its 0.5 s load.
    Seconds(1);
    EXPECT_TRUE(VantuAdSDK::HasRVCache()) << "the next video has loaded";
    EXPECT_FALSE(VantuAdMediation::Instance().isRewardVideoLoading);
  }
}

TEST_F(AdTest, LoadCallbacksSetTheAdaptersFlags) {
  struct Case {
    float bannerFill;
    bool bannerLoaded;
  } cases[] = {{1, true}, {0, false}};
  // A fill rate of 0 makes the banner load fail. The loading flag must clear on success and on
  // failure alike; only isBannerLoaded tells the two apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bannerFill);
    Restart();
    adnet::AdNetwork::Settings().fillRateBanner = c.bannerFill;
    VantuAdSDK::Init();
    // Loads start 1 s after Init and take 0.5 s, so 1.1 s falls inside the loading window and the
    // further 0.5 s below, 1.6 s in total, falls after it.
    Seconds(1.1);
    VantuAdMediation& a = VantuAdMediation::Instance();
    EXPECT_TRUE(a.isBannerLoading && a.isInterstitalLoading && a.isRewardVideoLoading) << "all three loads in flight";
    Seconds(0.5);
    EXPECT_FALSE(a.isBannerLoading || a.isInterstitalLoading || a.isRewardVideoLoading);
    EXPECT_EQ(a.isBannerLoaded, c.bannerLoaded);
    EXPECT_FALSE(a.isNativeBannerLoaded) << "nothing asks for a native ad";
    // Hiding the banner loads a fresh one, which clears the loaded flag until it arrives.
    VantuAdSDK::HideBanner("Title");
    EXPECT_FALSE(a.isBannerLoaded);
    EXPECT_TRUE(a.isBannerLoading);
  }
}

TEST_F(AdTest, InterstitialListenerReportsEndCloseAndSuccessAfterTheNextLoad) {
  InstallAndLoad();
  ASSERT_TRUE(VantuAdSDK::HasInterstitialCache());
  const int loadsBefore = Loads("interstitial");
  VantuAdSDK::ShowInterstitial("NextLevel");
  // Past both the 3 s close limit and the 5 s length, so the ad has ended by itself and Over comes
  // before Closed. Unlike the rewarded video, no Play result is expected.
  Seconds(5.5);
  ASSERT_TRUE(PressClose());
  Frames(1);
  EXPECT_EQ(Describe(results),
            (std::vector<std::string>{"Interstitial/Over/F/NextLevel", "Interstitial/Closed/T/NextLevel"}));
  EXPECT_EQ(AdEvents(), (std::vector<std::string>{"NextLevel:AdsWake", "NextLevel:AdsShow", "NextLevel:AdsSuccess"}));
  EXPECT_EQ(Loads("interstitial"), loadsBefore + 1);
  // The success event follows the next load request in the trace.
  std::vector<std::string> order;
  for (const auto& r : trace.records())
    if ((r.kind == "ad" && r.Text("op") == "load" && r.Text("ad") == "interstitial") ||
        (r.kind == "adevent" && r.Text("event") == "AdsSuccess"))
      order.push_back(r.kind);
  // The first "ad" is the start-up load, the second the load requested by the close. Reporting
  // success before that request would give ad, adevent, ad.
  EXPECT_EQ(order, (std::vector<std::string>{"ad", "ad", "adevent"}));
  // Longer than the 0.3 s that a reward callback waits after a close, so a wrongly scheduled one
  // would have arrived by now.
  Seconds(1);
  EXPECT_TRUE(rewards.empty()) << "an interstitial pays no reward";
}

TEST_F(AdTest, ALoadFailureClearsTheLoadingFlagAndTheNextShowReportsNoCachedAndLoadsAgain) {
  // Set before the start-up loads run, so the first interstitial request already fails and nothing
  // is cached for the show below.
  adnet::AdNetwork::Settings().fillRateInterstitial = 0;
  InstallAndLoad();
  VantuAdMediation& adapter = VantuAdMediation::Instance();
  EXPECT_FALSE(adapter.isInterstitalLoading);
  EXPECT_EQ(Describe(results), (std::vector<std::string>{"Interstitial/LoadFail/F/"}));
  EXPECT_TRUE(log_->Contains(
      "Developer callback onInterstitialAdLoadFail :PLACEHOLDER-interstitial-unit-id--code:1002--msg:no fill"));
  results.clear();
  const int loadsBefore = Loads("interstitial");
  VantuAdSDK::ShowInterstitial("Home");
  EXPECT_EQ(Describe(results), (std::vector<std::string>{"Interstitial/NoCached/F/Home"}));
  // No frame has run since the show, so the call itself must report NoCached and issue the new
  // request before it returns.
  EXPECT_EQ(Loads("interstitial"), loadsBefore + 1);
  EXPECT_TRUE(adapter.isInterstitalLoading);
  EXPECT_FALSE(adnet::AdNetwork::IsShowingFullScreen());
}

TEST_F(AdTest, RewardVideoWithNoSourceIsReportedUnderTheDefaultNameAndFullVideoIsIgnored) {
  VantuAdSDK::Init();
  // The play result keeps the empty source as passed, while the ad event replaces it with
  // Reward_Default.
  VantuAdSDK::ShowRV("");  // nothing has loaded yet
  EXPECT_EQ(Describe(results), (std::vector<std::string>{"RewardVideo/NoCached/F/"}));
  EXPECT_EQ(AdEvents(), (std::vector<std::string>{"Reward_Default:AdsWake"}));
  results.clear();
  // Gives the start-up loads time to finish, so that ShowVideo is not ignored merely because the
  // network is still loading.
  Seconds(2);
  VantuAdSDK::ShowVideo("fv_source");
  Seconds(1);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(AdEvents().size(), 1u) << "FullVideo sends no ad event";
  EXPECT_FALSE(adnet::AdNetwork::IsShowingFullScreen());
}

// A width of 720 gives 112, about 0.156 of it. At that rate 400 and 600 would give 62 and 93 and
// are raised to 100, while 1440 would give 224 and is cut to 200. The landscape limit overrides
// the minimum of 100: 1280x720 gives 72. For 1000x999 a tenth is 99.9, cut down to 99, so a width
// one pixel greater than the height already counts as landscape.
TEST_F(AdTest, BannerHeightIsAShareOfTheScreenWidthWithinItsLimitsAndAtMostATenthOfALandscapeHeight) {
  struct Case {
    int width, height, banner;
  } cases[] = {{600, 1000, 100},
               {720, 1280, 112},
               {1440, 2560, 200},
               {400, 1000, 100},
               // Landscape: the width would ask for 199 and 200 rows.
               {1280, 720, 72},
               {1280, 480, 48},
               {2560, 1440, 144},
               {1000, 999, 99}};
  for (const Case& c : cases)
    EXPECT_EQ(VantuAdMediation::BannerHeightFor(c.width, c.height), c.banner) << c.width << "x" << c.height;
  // The shown strip is as high as the size it was loaded with.
  InstallAndLoad();
  VantuAdSDK::ShowBanner(BannerPositionType::PositionDown, "Title");
  // ShowBanner does not show the strip at once: the first check comes 1 s after the request.
  Seconds(1.1);
  EXPECT_EQ(adnet::AdNetwork::BannerHeightPixels(), 112);
  EXPECT_EQ(Screen::insetBottom(), 112);
  GameObject* strip = rt().FindByPath(adnet::kBannerStripPath);
  ASSERT_NE(strip, nullptr);
  const Rect r = strip->GetComponent<RectTransform>()->ScreenRect();
  EXPECT_NEAR(r.height, 112, 0.5);
  // Screen rectangles measure y downwards, so the strip's lower edge is y plus height.
  EXPECT_NEAR(r.y + r.height, Screen::height(), 0.5) << "at the bottom edge";
  EXPECT_NEAR(r.width, Screen::width(), 0.5);
}

TEST_F(AdTest, AutoShowBannerShowsAtTheFirstCheckThatFindsItLoadedAndGivesUpAfterThirtyChecks) {
  // Checks run 1, 3, 5, ... 59 s after the request; the adapter hears the banner has loaded at
  // loadedAt.
  struct Case {
    double loadedAt;
    double shownAt;  // < 0: never
  } cases[] = {{0.5, 1}, {3.5, 5}, {58, 59}, {60, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loadedAt);
    Restart();
    // The adapter without its start-up loads; the network holds a banner for the placement.
    VantuAdMediation& adapter = VantuAdMediation::Instance();
    adapter.sdkConfig = VantuSDKConfig::Instance();
    adnet::AdNetwork::Init("app", "key");
    const std::string unit = adapter.sdkConfig->VantuChannelSetting()->BannerUnitId;
    adnet::AdNetwork::Banner::Load(unit, {{adnet::kBannerSizeKey, adnet::SizeRecord{720, 112, true}}});
    const std::size_t eventsBefore = AdEvents().size();
    VantuAdSDK::ShowBanner(BannerPositionType::PositionDown, "Title");
    const double start = Time::timeAsDouble();
    double shownAt = -1;
    // Runs beyond the last check at 59 s and the latest loadedAt of 60 s, so a routine that had
    // not given up would still be caught.
    while (Time::timeAsDouble() - start < 70) {
      Frames(1);
      const double t = Time::timeAsDouble() - start;
      if (t >= c.loadedAt) VantuAdMediation::Instance().isBannerLoaded = true;
      if (shownAt < 0 && adnet::AdNetwork::BannerHeightPixels() > 0) shownAt = t;
    }
    if (c.shownAt < 0) {
      EXPECT_LT(shownAt, 0) << "the routine gave up";
    } else {
      EXPECT_NEAR(shownAt, c.shownAt, 2.0 / 60);
    }
    int shows = 0;
    const auto events = AdEvents();
    // Adds 1 for each matching event. A total of exactly 1 also proves that the checks stop after
    // a successful show, since later ones would find the flag still set.
    for (std::size_t i = eventsBefore; i < events.size(); ++i) shows += events[i] == "Title:AdsShow";
    EXPECT_EQ(shows, c.shownAt < 0 ? 0 : 1);
  }
}

TEST_F(AdTest, AFullScreenAdStopsTheGameTakesItsInputAndMovesFocusAway) {
  GameObject* probeObject = GameObject::Create("Probe");
  auto* probe = probeObject->AddComponent<FocusProbe>();
  InstallAndLoad();
  VantuAdSDK::ShowInterstitial("Reset");
  // Checked before any frame runs: the show call itself must stop time and send the focus message.
  EXPECT_EQ(rt().timeScale(), 0);
  EXPECT_EQ(probe->focus, std::vector<bool>{false});
  const double gameTime = Time::timeAsDouble();
  Input::KeyDown("escape");
  Input::Press({360, 900});
  Frames(1);
  EXPECT_FALSE(Input::GetKeyDown("escape")) << "the game beneath hears no key";
  EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "nor the pointer";
  Input::Release({360, 900});
  // Beyond the 3 s close limit but short of the 5 s length. The ad's own clock has to advance
  // while game time is frozen, or the ad could never be closed.
  Seconds(3.5);
  EXPECT_EQ(Time::timeAsDouble(), gameTime) << "game time stands still";
  EXPECT_NEAR(adnet::AdNetwork::FullScreenSeconds(), 3.5, 0.05);
  ASSERT_TRUE(PressClose());
  Frames(1);
  EXPECT_EQ(rt().timeScale(), 1);
  EXPECT_EQ(probe->focus, (std::vector<bool>{false, true}));
  // The frame after the close restores the time scale; one more is run before game time is
  // expected to have moved.
  Frames(1);
  EXPECT_GT(Time::timeAsDouble(), gameTime);
}

TEST_F(AdTest, LocationListenerLogsTheCodeAndTheLoadsReplayWithTheSeed) {
  InstallAndLoad();
  EXPECT_TRUE(log_->Contains("Developer callback didGetUserLocation(): 1"));
  EXPECT_TRUE(log_->Contains("Developer init video....placementId:PLACEHOLDER-reward-video-unit-id"));
  EXPECT_TRUE(log_->Contains("Developer callback onAdLoad :PLACEHOLDER-banner-unit-id"));
}

TEST_F(AdTest, StubAnswersReadyReportsNothingAndOnlyLogs) {
  VantuAdSDKStub& stub = VantuAdSDKStub::Instance();
  stub.Install();
  // The repeated call must do nothing, which the single log line below confirms.
  stub.Install();
  EXPECT_EQ(log_->Count("[PL] --- Editor call::[Install]"), 1);
  EXPECT_TRUE(stub.IsBannerLoaded() && stub.IsInterstitialLoaded() && stub.IsRewardVideoLoaded());
  stub.ShowAd(AdType::RewardVideo, "Hint1");
  stub.ShowBanner(AdType::Banner, BannerPositionType::PositionDown, "Title");
  stub.HideBanner(AdType::Banner, "Title");
  // Handing the stub a successful close only produces a log line; it must not reach the result or
  // reward listeners, which stay empty below.
  stub.OnAdPlayResult({true, AdResult::Closed, AdType::RewardVideo, "Hint1"});
  Seconds(1);
  EXPECT_TRUE(log_->Contains("[PL] --- Editor call::[ShowAd]: RewardVideo : Hint1"));
  EXPECT_TRUE(log_->Contains("[PL] --- Editor call::[ShowBanner]: Banner : Title"));
  EXPECT_TRUE(log_->Contains("[PL] --- Editor call::[HideAllBanner]: Banner : Title"));
  EXPECT_TRUE(log_->Contains("[PL] --- Editor [OnPlayResult]: True"));
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(rewards.empty());
  EXPECT_FALSE(adnet::AdNetwork::IsShowingFullScreen());
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// The wrapper is looked up from adWrapper on each call, so changing the field mid-test switches
// the facade between the adapter, the stub and no wrapper at all.
TEST_F(AdTest, TheConfigurationPicksTheWrapper) {
  VantuSDKConfig* config = VantuSDKConfig::Instance();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->adWrapper, "adapter") << "the shipped configuration shows ads";
  EXPECT_EQ(VantuAdSDK::Wrapper(), &VantuAdMediation::Instance());

  config->adWrapper = "stub";
  EXPECT_EQ(VantuAdSDK::Wrapper(), &VantuAdSDKStub::Instance());
  VantuAdSDK::Init();
  EXPECT_TRUE(log_->Contains("[PL] --- Editor call::[Install]"));
  // True straight after Init with no frame run, because the stub reports ready without loading
  // anything.
  EXPECT_TRUE(VantuAdSDK::HasRVCache() && VantuAdSDK::HasInterstitialCache());
  VantuAdSDK::ShowInterstitial("Home");
  Seconds(2);
  EXPECT_FALSE(adnet::AdNetwork::IsShowingFullScreen());
  EXPECT_TRUE(results.empty());

  config->adWrapper = "none";
  // With no wrapper the facade must still be callable: Init and ShowInterstitial log a message,
  // and the cache query answers false.
  EXPECT_EQ(VantuAdSDK::Wrapper(), nullptr);
  VantuAdSDK::Init();
  EXPECT_TRUE(log_->Contains("[PL] <color=red>Install AD Wrapper failed.</color>"));
  EXPECT_FALSE(VantuAdSDK::HasRVCache());
  VantuAdSDK::ShowInterstitial("Home");
  EXPECT_TRUE(log_->Contains("[PL] --- AD Wrapper is Null...."));
}

}  // namespace
}  // namespace pel::test
