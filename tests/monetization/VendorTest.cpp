/*
 * Checks ad pacing, the privacy and health flags, and trace events against a wall clock that the
 * tests move by hand. The pacing calls share per-run state: ResetAdsConfig starts a level's clock,
 * StartStageTime moves it after a rewarded video, and PassCheckPointTime stores the completion
 * time that CanShowPassFullVideo judges. Restart clears that state, so table rows needing a clean
 * slate call it, while the home and cool-down tests deliberately let time build up from step to
 * step. The trace tests open a capture, make the call, then compare what Events extracts.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/platform/Prefs.h"
#include "game/flow/Globals.h"
#include "monetization/Vendor.h"
#include "support/EngineTest.h"

namespace {

// Thresholds of tests/resources/monetization/PelmoraSetting.json.
constexpr int kFVCheckPoint = 60;
constexpr int kDistanceLastRV = 30;
constexpr int kDistanceLastFV = 45;
constexpr int kAdVideoCD = 40;

class VendorTest : public pel::test::EngineTest {
 protected:
  std::string ResourceArea() override { return "monetization"; }
  // Moves the wall clock on as time spent without frames would.
  void Wait(double seconds) { rt().AdvanceWallClock(seconds); }
};

// Offsets from the start run 0.5, 1.5, 1.9 and 2.6 seconds. The first separates the rounding
// modes: half-up would give 1 at 0.5, half-to-even gives 0. Both halves are exact in a double of
// this size, so they are real ties.
TEST_F(VendorTest, TimeStampIsTheWallClockRoundedHalfToEven) {
  EXPECT_EQ(Vendor::GetTimeStamp(), 1'700'000'000);
  Wait(0.5);
  EXPECT_EQ(Vendor::GetTimeStamp(), 1'700'000'000) << "x.5 rounds to the even second";
  Wait(1.0);
  EXPECT_EQ(Vendor::GetTimeStamp(), 1'700'000'002);
  Wait(0.4);
  EXPECT_EQ(Vendor::GetTimeStamp(), 1'700'000'002) << "1.9 s in";
  Wait(0.7);
  EXPECT_EQ(Vendor::GetTimeStamp(), 1'700'000'003) << "2.6 s in";
}

// One level: started at t0, optionally an interstitial asked for, optionally a first-hint
// rewarded video paid out `rvAt` seconds in (which moves the checkpoint clock), completed
// `passAt` seconds after the start.
struct PassCase {
  const char* name;
  bool isOddPass;
  bool fvShown;
  bool rvShown;
  // Ignored when rvShown is false.
  int rvAt;
  // Counted from the level start, not from the video, so a row with a video waits passAt - rvAt
  // after it.
  int passAt;
  bool expected;
};

// An odd level needs both ad flags clear and more than 60 seconds on the clock. An even level
// passes at once without a rewarded video; with one it needs more than 30 seconds since the video.
// A video at 20 and a pass at 51 leaves 31 and is accepted, while a pass at 50 leaves exactly 30
// and is refused.
TEST_F(VendorTest, PassRulesForOddAndEvenLevels) {
  const PassCase cases[] = {
      {"odd, no ad, longer than the checkpoint", true, false, false, 0, kFVCheckPoint + 1, true},
      {"odd, no ad, exactly the checkpoint", true, false, false, 0, kFVCheckPoint, false},
      {"odd, no ad, short level", true, false, false, 0, 5, false},
      {"odd, interstitial already asked", true, true, false, 0, 10 * kFVCheckPoint, false},
      {"odd, after a rewarded video", true, false, true, 10, 10 * kFVCheckPoint, false},
      {"even, no rewarded video, instant pass", false, false, false, 0, 0, true},
      {"even, interstitial asked, no rewarded video", false, true, false, 0, 1, true},
      {"even, rewarded video, longer than its distance", false, false, true, 20, 20 + kDistanceLastRV + 1, true},
      {"even, rewarded video, exactly its distance", false, false, true, 20, 20 + kDistanceLastRV, false},
      {"even, rewarded video, level short after it", false, false, true, 20, 25, false},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new run per row keeps one row's flags and times out of the next.
    Restart();
    Vendor::ResetAdsConfig();
    const auto start = Vendor::GetTimeStamp();
    // The elapsed times in the table hold only if the level clock starts at this very second.
    EXPECT_EQ(*Vendor::RecordCheckPointTime, start);
    if (c.rvShown) {
      Wait(c.rvAt);
      Vendor::CheckPointRVHasShown = true;
      // Restarts the level clock at the video, so the even rule measures from here and not from
      // the level start.
      Vendor::StartStageTime();
      Wait(c.passAt - c.rvAt);
    } else {
      Wait(c.passAt);
    }
    if (c.fvShown) Vendor::CheckPointFVHasShown = true;
    // Has to come before the question below, which compares this stored time with the level clock.
    Vendor::PassCheckPointTime(Vendor::GetTimeStamp());
    EXPECT_EQ(Vendor::CanShowPassFullVideo(c.isOddPass), c.expected);
  }
}

TEST_F(VendorTest, ResetAdsConfigClearsTheLevelsAdStateAndRestartsItsClock) {
  Vendor::CheckPointFVHasShown = true;
  Vendor::CheckPointRVHasShown = true;
  // A value far from the present, so the check below can pass only if the reset writes the current
  // time, 1'700'000'000 + 100.
  Vendor::RecordCheckPointTime = 5;
  Wait(100);
  Vendor::ResetAdsConfig();
  EXPECT_FALSE(*Vendor::CheckPointFVHasShown);
  EXPECT_FALSE(*Vendor::CheckPointRVHasShown);
  EXPECT_EQ(*Vendor::RecordCheckPointTime, 1'700'000'100);
}

// The rows share one run and their waits add up. After the press, 45 seconds is still refused and
// 46 is accepted, so the comparison is strict. A recorded time of 0 must count as no action, since
// otherwise the huge gap between 0 and the wall clock would pass in the first two rows.
TEST_F(VendorTest, HomeRuleNeedsANextLevelActionAndMoreThanTheDistance) {
  struct Step {
    const char* what;
    int waitBefore;
    bool startNL;
    bool resetNL;
    bool expected;
  };
  const Step steps[] = {
      {"first level reached from the menu", 0, false, false, false},
      {"no next-level action however long", 1000, false, false, false},
      {"next level just pressed", 0, true, false, false},
      {"exactly the distance after it", kDistanceLastFV, false, false, false},
      {"one second later", 1, false, false, true},
      {"after the home button cleared it", 0, false, true, false},
      {"a retry starts the clock again", 0, true, false, false},
      {"past the distance again", kDistanceLastFV + 1, false, false, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Wait(s.waitBefore);
    if (s.startNL) Vendor::StartDistanceLastNLTime();
    if (s.resetNL) Vendor::ResetNextLevelConfig();
    // The log line is looked up by the recorded time, which several rows have in common, so an
    // older line could satisfy the check if it stayed.
    log_->Clear();
    EXPECT_EQ(Vendor::CanShowHomeFullVideo(), s.expected);
    EXPECT_TRUE(log_->Contains("是否点击Home" + std::to_string(*Vendor::RecordDistanceLastNLTime)));
  }
}

// Asks fall at 0, 1, 39, 40, 79 and 80 seconds. The refusals at 1 and 39 must not restart the
// cool-down, or 40 would be refused too. The yes at 40 does restart it, so 79 is only 39 seconds
// in, and 80 is allowed again.
TEST_F(VendorTest, CoolDownRefusesASecondAskInsideItAndRestartsOnEachYes) {
  EXPECT_TRUE(Vendor::IsPlayAdVideo()) << "nothing shown yet in this run";
  Wait(1);
  EXPECT_FALSE(Vendor::IsPlayAdVideo()) << "the first ad need not have shown";
  Wait(kAdVideoCD - 2);
  EXPECT_FALSE(Vendor::IsPlayAdVideo()) << "one second short";
  Wait(1);
  EXPECT_TRUE(Vendor::IsPlayAdVideo()) << "exactly the cool-down";
  Wait(kAdVideoCD - 1);
  EXPECT_FALSE(Vendor::IsPlayAdVideo()) << "the yes restarted the cool-down";
  Wait(1);
  EXPECT_TRUE(Vendor::IsPlayAdVideo());
}

// The pass rule and the cool-down are separate questions, and an ad needs a yes from both.
// ResetAdsConfig clears the level's state but leaves the cool-down running, so 3 seconds later the
// rule still agrees while the cool-down refuses.
TEST_F(VendorTest, EvenPassIsWantedButTheCoolDownStillApplies) {
  Vendor::ResetAdsConfig();
  Vendor::PassCheckPointTime(Vendor::GetTimeStamp());
  ASSERT_TRUE(Vendor::CanShowPassFullVideo(false));
  EXPECT_TRUE(Vendor::IsPlayAdVideo());
  Wait(3);
  Vendor::ResetAdsConfig();
  Vendor::PassCheckPointTime(Vendor::GetTimeStamp());
  ASSERT_TRUE(Vendor::CanShowPassFullVideo(false));
  EXPECT_FALSE(Vendor::IsPlayAdVideo());
}

TEST_F(VendorTest, PrivacyFlagIsStoredAndHealthFlagLastsOneRun) {
  EXPECT_TRUE(Vendor::IsPrivacy()) << "pending until accepted";
  EXPECT_FALSE(Vendor::IsHealth());
  Vendor::IsHealth(true);
  Vendor::IsPrivacy(false);
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(pel::Prefs::GetInt("ISPRIVACY", -1), 0);
  EXPECT_TRUE(Vendor::IsHealth());
  Restart();
  EXPECT_FALSE(Vendor::IsPrivacy()) << "consent survives a restart";
  EXPECT_FALSE(Vendor::IsHealth()) << "the health notice is shown again in a new run";
  Vendor::IsPrivacy(true);
  EXPECT_EQ(pel::Prefs::GetInt("ISPRIVACY", -1), 1);
  pel::Prefs::SetInt("ISPRIVACY", 2);
  EXPECT_FALSE(Vendor::IsPrivacy()) << "only 1 means pending";
}

TEST_F(VendorTest, PolicyStateStartsFreshInEachRun) {
  // Sets each piece of state to something other than its starting value, so the checks after
  // Restart can't pass by accident.
  Vendor::StartDistanceLastNLTime();
  Vendor::PassCheckPointTime(99);
  Vendor::CheckPointRVHasShown = true;
  ASSERT_TRUE(Vendor::IsPlayAdVideo());
  Restart();
  EXPECT_EQ(*Vendor::RecordDistanceLastNLTime, 0);
  EXPECT_EQ(*Vendor::RecordCheckPointTime, 0);
  EXPECT_EQ(Vendor::PassCheckPointTime(), 0);
  EXPECT_FALSE(*Vendor::CheckPointRVHasShown);
  // With no wait since the yes before Restart, the 40-second cool-down would refuse this ask if it
  // had carried over.
  EXPECT_TRUE(Vendor::IsPlayAdVideo());
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// The traced events as (name, data) with every value as text, in order.
std::vector<std::pair<std::string, Fields>> Events(const pel::ScopedTraceCapture& capture) {
  std::vector<std::pair<std::string, Fields>> out;
  for (const auto& r : capture.OfKind("event")) {
    Fields data;
    // The name is returned as the first half of the pair, so it is left out of the data. Tests
    // compare the resulting lists element by element, which makes the order of the fields count.
    for (const auto& [key, value] : r.fields)
      if (key != "name") data.emplace_back(key, r.Text(key));
    out.emplace_back(r.Text("name"), data);
  }
  return out;
}

TEST_F(VendorTest, EveryTraceEventMemberIsSentByItsNameWithItsMapUnchanged) {
  struct Case {
    ::TraceEvent event;
    const char* name;
  };
  const Case cases[] = {{TraceEvent::None, "None"},
                        {TraceEvent::start_stage, "start_stage"},
                        {TraceEvent::end_stage, "end_stage"},
                        {TraceEvent::generalhint_click, "generalhint_click"},
                        {TraceEvent::hint1_click, "hint1_click"},
                        {TraceEvent::hint2_click, "hint2_click"},
                        {TraceEvent::button_click, "button_click"},
                        {TraceEvent::adshow, "adshow"},
                        {TraceEvent::adplay, "adplay"}};
  const Fields data = {{"stageid", "7"}, {"time", "42"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A capture per row keeps the count of events at one.
    pel::ScopedTraceCapture capture;
    Vendor::TraceEvent(c.event, data);
    const auto events = Events(capture);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, c.name);
    EXPECT_EQ(events[0].second, data);
  }
}

TEST_F(VendorTest, ButtonClicksCarryTheButtonTypeName) {
  const std::pair<ButtonType, const char*> cases[] = {{ButtonType::reset, "reset"},
                                                      {ButtonType::home, "home"},
                                                      {ButtonType::start, "start"},
                                                      {ButtonType::levelpanel, "levelpanel"}};
  for (const auto& [type, name] : cases) {
    SCOPED_TRACE(name);
    pel::ScopedTraceCapture capture;
    Vendor::ButtonOnClickEvnt(type);
    const auto events = Events(capture);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "button_click");
    EXPECT_EQ(events[0].second, (Fields{{"type", name}}));
  }
}

// Interstitial and FullVideo share the text "fv", and types without a text of their own become
// "common". Common, Title and unknown give an empty source, which is still sent as a field and not
// dropped. TraceAdShow translates the enums itself, while TraceAdPlay takes finished texts, so
// both must yield the same fields.
TEST_F(VendorTest, AdEventsCarryTypeSourceAndTheZeroBasedLevelIndex) {
  struct Case {
    AdType type;
    AdLocation location;
    const char* typeText;
    const char* source;
  };
  const Case cases[] = {
      {AdType::Interstitial, AdLocation::Common, "fv", ""},
      {AdType::FullVideo, AdLocation::Home, "fv", "home"},
      {AdType::RewardVideo, AdLocation::Reset, "rv", "reset"},
      {AdType::Banner, AdLocation::NextLevel, "banner", "nextlevel"},
      {AdType::Native, AdLocation::Hint1, "common", "hint1"},
      {AdType::Default, AdLocation::Hint2, "common", "hint2"},
      {AdType::RewardVideo, AdLocation::Title, "rv", ""},
      {AdType::Interstitial, AdLocation::unknown, "fv", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Vendor::GetTraceAdLocation(c.location), c.source);
    pel::ScopedTraceCapture capture;
    Vendor::TraceAdShow(c.type, c.location);
    Vendor::TraceAdPlay(c.typeText, c.source);
    const auto events = Events(capture);
    ASSERT_EQ(events.size(), 2u);
    const Fields expected = {{"type", c.typeText}, {"source", c.source}, {"stageid", "0"}};
    EXPECT_EQ(events[0].first, "adshow");
    EXPECT_EQ(events[0].second, expected) << "no menu yet: level index 0";
    EXPECT_EQ(events[1].first, "adplay");
    EXPECT_EQ(events[1].second, expected);
  }
}

TEST_F(VendorTest, AdEventsCarryTheMenusLevelIndexAsItIsZeroBased) {
  pel::GameObject* object = pel::GameObject::Create("Globals");
  Globals* globals = object->AddComponent<Globals>();
  // LevelIndex depends on this instance, so the test stops here if adding the component did not
  // register it.
  ASSERT_EQ(Globals::Instance(), globals);
  globals->levelIndex = 4;
  EXPECT_EQ(Vendor::LevelIndex(), 4);
  pel::ScopedTraceCapture capture;
  Vendor::TraceAdShow(AdType::RewardVideo, AdLocation::Hint2);
  const auto events = Events(capture);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second, (Fields{{"type", "rv"}, {"source", "hint2"}, {"stageid", "4"}}))
      << "the ad events send the index itself, not the level number";
}

// The count is checked without running a frame, so the callback has to fire inside InitSDK itself.
TEST_F(VendorTest, InitSDKCallsBackOnceThePlayerMayPlay) {
  int calls = 0;
  Vendor::InitSDK([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  Vendor::InitSDK(nullptr);  // no callback: nothing to call
  EXPECT_EQ(calls, 1);
}

}  // namespace
