// The SDK's start-up order, the device and stub bridges, and what the analytics facade hands to
// each back end, observed through the outside SDK stand-ins' trace records and cache files.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "AnalyticsTest.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/ui/EventSystem.h"
#include "kits/analytics/AnalyticsKit.h"
#include "kits/attribution/AttributionKit.h"
#include "sdk/ads/VantuAdSDK.h"
#include "sdk/analytics/VantuAnalyticsSDK.h"
#include "sdk/core/BaseSdkWrapper.h"
#include "sdk/core/VantuSDKPhone.h"
#include "sdk/core/VantuSDKStub.h"

namespace pel::test {
namespace {

using SdkStart = AnalyticsTest;

// These tests start the SDK through VantuSDK::Init or its sample scene, then judge it by its
// traces: records heard by a Trace listener or a ScopedTraceCapture, log lines, the kits' cache
// files and what the loopback log server stored. A game call enters through the facade, passes to
// the chosen bridge and from there to the back ends. Several checks depend on when the capture or
// the queue count is taken, since Init itself makes records. Lines gives one string per line of a
// cache file, and an empty vector when the file can't be opened.
std::vector<std::string> Lines(const std::string& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(SdkStart, InitStartsTheBridgeThenTheLogServerClientThenTheAnalyticsSdkThenAttribution) {
  std::vector<std::string> order;
  const int id = Trace::AddListener([&](const TraceRecord& r) {
    if (r.kind == "analytics_kit" && r.Text("op") == "start")
      order.push_back(std::string("analytics") + (*PelmoraAnalytics::isUpdateSend ? " after client" : " first"));
    if (r.kind == "attribution_kit") order.push_back("attribution " + r.Text("op"));
  });
  VantuSDK::Init();
  Trace::RemoveListener(id);
  EXPECT_TRUE(VantuSDKPhone::Instance().IsSdkInstalled());
  EXPECT_EQ(order, (std::vector<std::string>{"analytics after client", "attribution install"}));
  EXPECT_TRUE(log_->Contains("[PL] [SDK] iOS call::[installed]"));
  Frames(1);
  // The Android channel's keys of the shipped configuration.
  const std::vector<std::string> cache = Lines(kits::AttributionKit::CacheFile());
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_NE(cache[0].find(R"("op":"install","appKey":"PLACEHOLDER-attribution-app-key","channel":"desktop")"),
            std::string::npos)
      << cache[0];
  EXPECT_NE(Lines(kits::AnalyticsKit::CacheFile()).at(0).find(R"("appKey":"PLACEHOLDER-analytics-app-key")"),
            std::string::npos);
  // The next start of the game is a launch, not an install.
  RestartWith(server_.Address());
  VantuSDK::Init();
  EXPECT_NE(Lines(kits::AttributionKit::CacheFile()).back().find(R"("op":"launch")"), std::string::npos);
}

TEST_F(SdkStart, InstallingTwiceRaisesTheInitCallbackOnceATenthOfASecondLater) {
  int calls = 0;
  float at = -1;
  std::string uid;
  VantuSDK::OnInitCallback->Add([&](const VantuAdSDK::SDKInitResult& r) {
    ++calls;
    at = Time::time();
    uid = r.uid;
    EXPECT_TRUE(r.success);
  });
  VantuSDK::Init();
  VantuSDK::Wrapper()->Install();
  VantuSDK::Init();
  SettledFrames(5);
  EXPECT_EQ(calls, 0);
  SettledFrames(30);
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(at, 0.1, 1.0 / 60 + 1e-4);
  EXPECT_EQ(uid, VantuSDK::GetUserId());
}

TEST_F(SdkStart, AGameEventReachesTheClientThenTheAnalyticsSdkAndIsLoggedWithItsDataText) {
  VantuSDK::Init();
  std::vector<std::string> seen;
  const std::size_t queued = Client().QueuedCount();
  const int id = Trace::AddListener([&](const TraceRecord& r) {
    if (r.kind != "analytics_kit") return;
    seen.push_back(r.Text("name") + (Client().QueuedCount() == queued + seen.size() + 1 ? " after client" : " first") +
                   " " + (r.Find("attributes") ? r.Text("attributes") : std::string("no attributes")));
  });
  // Integer values travel as their decimal text, as the game's own events carry them.
  VantuSDK::TraceEvent("end_stage", {{"stageid", std::to_string(3)}, {"duration", std::to_string(42)}});
  VantuSDK::TraceEvent("EventTest", {});
  Trace::RemoveListener(id);
  EXPECT_EQ(seen, (std::vector<std::string>{R"(end_stage after client {"stageid":"3","duration":"42"})",
                                            "EventTest after client no attributes"}));
  EXPECT_TRUE(log_->Contains(R"([PL] [SDK] phone Trace Event: [end_stage]: {"stageid":"3","duration":"42"})"));
  EXPECT_TRUE(log_->Contains("[PL] [SDK] phone Trace Event: [EventTest]: {}"));
  Frames(1);  // the frame's lines reach the cache file at its end
  const std::vector<std::string> cache = Lines(kits::AnalyticsKit::CacheFile());
  ASSERT_EQ(cache.size(), 3u);  // start and the two events
  EXPECT_NE(cache[1].find(R"("name":"end_stage","attributes":{"stageid":"3","duration":"42"})"), std::string::npos)
      << cache[1];
  EXPECT_EQ(cache[2].find("attributes"), std::string::npos) << cache[2];
}

// Whatever the text, each cached line is one JSON object that gives the text back; an event
// traced before the SDK's start reaches the cache only after it.
TEST_F(SdkStart, TheAnalyticsSdkCachesEveryTextAsJsonThatReadsBack) {
  struct Case {
    const char* what;
    std::string text;
    std::string readBack;
  };
  const Case cases[] = {
      {"plain", "level 3", "level 3"},
      {"quotes and backslashes", R"(say "hi" \ bye)", R"(say "hi" \ bye)"},
      {"control characters", std::string("a\nb\tc\x01") + "d", std::string("a\nb\tc\x01") + "d"},
      {"UTF-8", "\xe5\x85\xb3\xe5\x8d\xa1", "\xe5\x85\xb3\xe5\x8d\xa1"},
      {"not UTF-8", "bad \xff end", "bad \xef\xbf\xbd end"},
  };
  VantuSDK::TraceEvent("early", {{"k", "v"}});
  VantuSDK::Init();
  for (const Case& c : cases) VantuSDK::TraceEvent(c.text, {{"k", c.text}, {"k", "last"}, {c.text, "x"}});
  Frames(1);
  const std::vector<std::string> lines = Lines(kits::AnalyticsKit::CacheFile());
  ASSERT_EQ(lines.size(), 2 + std::size(cases));  // start, the early event, then each case
  EXPECT_NE(lines[0].find(R"("op":"start")"), std::string::npos);
  EXPECT_NE(lines[1].find(R"("name":"early")"), std::string::npos) << "held until the start";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const nlohmann::ordered_json line = nlohmann::ordered_json::parse(lines[i + 2]);
    EXPECT_EQ(line["name"], cases[i].readBack);
    // A repeated key keeps its first place and its last value.
    const nlohmann::ordered_json expected = {{"k", "last"}, {cases[i].readBack, "x"}};
    EXPECT_EQ(line["attributes"], expected);
    EXPECT_TRUE(line["time"].is_number_integer());
  }
}

TEST_F(SdkStart, AdEventsReachOnlyTheLogServerClient) {
  VantuSDK::Init();
  // The capture begins after Init because the start makes an analytics_kit record of its own,
  // which would spoil the zero count.
  ScopedTraceCapture trace;
  VantuAnalyticsSDK::AdsEvent("Reward_Default", AdEvent::AdsWake);
  VantuSDK::Wrapper()->AdsEvent("Reward_Default", AdEvent::AdsShow);
  EXPECT_EQ(trace.Count("analytics_kit"), 0);
  EXPECT_TRUE(log_->Contains("[PL] ADS Trace Event: [Reward_Default]: AdsShow"));
  // Ad counters go out at the fifth one-second tick. Register and login leave on the first two, so
  // the ads record is the last one stored. The two calls share one position and so merge into one
  // record.
  SettledSeconds(5.2);
  ASSERT_FALSE(server_.Stored().empty());
  EXPECT_EQ(server_.Stored().back().body, R"({"adsId":"Reward_Default","wakeUp":1,"wakeUpSucess":1,"finish":0})");
}

TEST_F(SdkStart, TheStubBridgeInstallsAndLogsButReachesNoAnalyticsBackEnd) {
  VantuSDKConfig::Instance()->vantuBridge = "stub";
  int calls = 0;
  VantuSDK::OnInitCallback->Add([&](const VantuAdSDK::SDKInitResult&) { ++calls; });
  VantuSDK::Init();
  EXPECT_EQ(VantuSDK::Wrapper(), &VantuSDKStub::Instance());
  EXPECT_TRUE(log_->Contains("[PL] VantuSDK[Stub] installed."));
  ScopedTraceCapture trace;
  const std::size_t queued = Client().QueuedCount();
  VantuSDK::TraceEvent("start_stage", {{"stageid", "1"}});
  VantuSDK::Wrapper()->AdsEvent("P", AdEvent::AdsWake);
  VantuSDK::ReportLevel(4);
  EXPECT_EQ(trace.Count("analytics_kit"), 0);
  EXPECT_EQ(Client().QueuedCount(), queued);
  EXPECT_TRUE(log_->Contains(R"([PL] Trace Event: [start_stage]: {"stageid":"1"})"));
  EXPECT_TRUE(log_->Contains("[PL] ADS Trace Event: [P]: AdsWake"));
  EXPECT_TRUE(log_->Contains("[PL] ---[SDK] ReportLevel: 4"));
  EXPECT_TRUE(log_->Contains("[PL] [Stub] ReportLevel: 4"));
  SettledFrames(10);
  EXPECT_EQ(calls, 1);
  // Its debug switch turns the SDK log on and leaves the bridge's flag alone.
  Log::Enabled = false;
  VantuSDK::Wrapper()->SetDebug(false);
  EXPECT_TRUE(*Log::Enabled);
  EXPECT_TRUE(log_->Contains("[PL] [Stub] isDebug: False"));
  EXPECT_FALSE(VantuSDK::IsDebug());
}

// Init is not called here: reporting a level and switching the debug flag work on the default
// bridge before the SDK has started.
TEST_F(SdkStart, TheDeviceBridgeReportsLevelsAndKeepsItsDebugFlag) {
  VantuSDK::ReportLevel(7);
  EXPECT_TRUE(log_->Contains("[PL] [SDK] phone call::[ReportLevel]: 7"));
  EXPECT_FALSE(VantuSDK::IsDebug());
  VantuSDK::Wrapper()->SetDebug(true);
  EXPECT_TRUE(VantuSDK::IsDebug());
  EXPECT_TRUE(log_->Contains("[PL] Debug Mode: True"));
}

// The Android entry, Channel 0, stands second in the list, so code that took the first entry or
// matched the iOS one would fail the checks below.
TEST_F(SdkStart, AnIosBuildStillUsesTheAndroidChannelsKeys) {
  ASSERT_TRUE(VantuSDKConfig::ImportFromJson(R"({"vantuServerProject": "pelmora", "ChannelConfigs": [
      {"Channel": 1, "ChannelId": "ios-store", "CloudAppKey": "ios-cloud", "AttributionAppKey": "ios-attr"},
      {"Channel": 0, "ChannelId": "android-store", "CloudAppKey": "android-cloud", "AttributionAppKey": "android-attr"}]})"));
  // Here the start records are the subject, so the capture must be in place before Init.
  ScopedTraceCapture trace;
  VantuSDK::Init();
  const auto analytics = trace.OfKind("analytics_kit");
  const auto attribution = trace.OfKind("attribution_kit");
  ASSERT_EQ(analytics.size(), 1u);
  ASSERT_EQ(attribution.size(), 1u);
  EXPECT_EQ(analytics[0].Text("appKey"), "android-cloud");
  EXPECT_EQ(analytics[0].Text("channel"), "android-store");
  EXPECT_EQ(attribution[0].Text("appKey"), "android-attr");
  EXPECT_EQ(attribution[0].Text("channel"), "android-store");
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// The SDK test scene, through the frame loop: its driver starts the SDK and each button runs
// its operation; the ad events of the ad it shows reach the log server client's counters.
TEST_F(SdkStart, TheSdkTestSceneStartsTheSdkAndEachButtonRunsItsOperation) {
  ASSERT_TRUE(rt().LoadSceneNow(20));
  SettledFrames(10);
  EXPECT_TRUE(log_->Contains("--- UID: " + VantuSDK::GetUserId()));
  ASSERT_TRUE(EventSystem::current()->PressPath("Canvas/TraceServer"));
  SettledFrames(1);  // the press lands in the next frame; the test record goes at once
  // Only eleven frames have passed, less than one tick, so this register is the button's own
  // record and not the one the SDK start queued.
  ASSERT_EQ(server_.Stored().size(), 1u);
  EXPECT_EQ(server_.Stored()[0].name, "register");
  ASSERT_TRUE(EventSystem::current()->PressPath("Canvas/TraceEvent"));
  SettledFrames(1);
  EXPECT_TRUE(log_->Contains("[PL] [SDK] phone Trace Event: [EventTest]: {}"));
  SettledSeconds(1);  // the banner loads
  ASSERT_TRUE(EventSystem::current()->PressPath("Canvas/ShowBanner"));
  // Long enough to pass the fifth tick, when the banner's counted events are sent.
  SettledSeconds(6);
  std::vector<std::string> names = StoredNames();
  // The first register comes from the TraceServer button, the second from the SDK start. Just the
  // first four names are compared, as ads records may follow.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"register", "register", "login", "event:EventTest"}));
  bool bannerCounted = false;
  for (const ReceivedRecord& r : server_.Stored())
    bannerCounted = bannerCounted || (r.name == "ads" && r.body.find("\"wakeUp\":1") != std::string::npos);
  EXPECT_TRUE(bannerCounted) << "the banner's ad events reach the log server: " << ::testing::PrintToString(names);
}

}  // namespace
}  // namespace pel::test
