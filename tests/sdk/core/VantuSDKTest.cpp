/*
 * Tests the SDK core against a running engine: the one host object and its events, delayed calls,
 * logging, user ids, time stamps, and the device and page helpers. Tests reach the SDK through
 * static calls; the first use makes the host object, and frames or application messages sent
 * through the runtime then drive its events and delays. Time is simulated at 60 frames a second,
 * so waits are counted in frames. Event lists and the log switch start afresh with each run, while
 * ids kept in Prefs outlive a restart on the same data folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Md5.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Reachability.h"
#include "engine/platform/ScopedEnv.h"
#include "sdk/core/Log.h"
#include "sdk/core/StringExtension.h"
#include "sdk/core/VantuSDK.h"
#include "sdk/core/VantuSDKConst.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class Sdk : public EngineTest {
 protected:
  std::string ResourceArea() override { return "sdk"; }
};

// The length is compared first, and upper-case digits are refused, so it is stricter than a plain
// hex check.
bool IsLowerHex(const std::string& s, std::size_t length) {
  if (s.size() != length) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// ---------------------------------------------------------------- the SDK object and its events

TEST_F(Sdk, FirstUseMakesOneObjectNamedVantuSDKThatSurvivesASceneLoad) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  GameObject* host = VantuSDK::HostObject();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->name(), "VantuSDK");
  EXPECT_NE(host->GetComponent<SDKObject>(), nullptr);
  EXPECT_EQ(&VantuSDK::Instance(), &VantuSDK::Instance());
  rt().LoadScene(1);
  // The load requested above takes effect during this frame, so the scene index is only checked
  // after it.
  Frames(1);
  ASSERT_EQ(rt().activeSceneIndex(), 1);
  EXPECT_EQ(VantuSDK::HostObject(), host);
  int named = 0;
  // Counts by name over all objects, so a second host made by the new scene would give 2 even if
  // HostObject() still returned the first.
  rt().ForEachObject([&](GameObject* o) { named += o->name() == "VantuSDK"; });
  EXPECT_EQ(named, 1);
}

TEST_F(Sdk, AttachAddsComponentsToTheSdkObject) {
  struct Extra : Component {};
  Extra* e = VantuSDK::Attach<Extra>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->gameObject(), VantuSDK::HostObject());
}

TEST_F(Sdk, RaisesItsLifecycleEventsFromTheAppMessages) {
  std::vector<std::string> seen;
  int updates = 0;
  // Makes the host object, which turns the app messages below into events; subscribing comes after
  // it.
  VantuSDK::Instance();
  VantuSDK::OnUpdate->Add([&] { ++updates; });
  VantuSDK::OnPause->Add([&](bool p) { seen.push_back(p ? "pause" : "resume"); });
  VantuSDK::OnFocus->Add([&](bool f) { seen.push_back(f ? "focus" : "blur"); });
  VantuSDK::OnQuit->Add([&] { seen.push_back("quit"); });
  Frames(5);
  EXPECT_EQ(updates, 5);
  rt().SendApplicationFocus(false);
  rt().SendApplicationPause(true);
  rt().SendApplicationPause(false);
  rt().SendApplicationFocus(true);
  rt().LoadScene(1);  // the events keep coming after a scene load
  Frames(1);
  rt().SendApplicationQuit();
  // Five frames before the scene load and one after it; the pause, focus and quit messages add no
  // update.
  EXPECT_EQ(updates, 6);
  EXPECT_EQ(seen, (std::vector<std::string>{"blur", "pause", "resume", "focus", "quit"}));
}

TEST_F(Sdk, EventsReachSubscribersInOrderAndARemovedOneNoMore) {
  std::vector<int> order;
  VantuSDK::Instance();
  VantuSDK::OnFocus->Add([&](bool) { order.push_back(1); });
  // Add returns a handle, which is what Remove needs to find this subscriber again.
  const auto second = VantuSDK::OnFocus->Add([&](bool) { order.push_back(2); });
  VantuSDK::OnFocus->Add([&](bool) { order.push_back(3); });
  rt().SendApplicationFocus(false);
  EXPECT_TRUE(VantuSDK::OnFocus->Remove(second));
  rt().SendApplicationFocus(true);
  // The first message reaches 1, 2 and 3; after the removal the second one reaches 1 and 3, still
  // in the order they were added.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 3}));
  VantuSDK::OnQuit->Raise();  // an empty list does nothing
}

TEST_F(Sdk, OnSecondTicksEverySecondOfGameTimeFromCreation) {
  VantuSDK::Instance();  // the first tick happens now, before anyone listens
  std::vector<long long> at;
  VantuSDK::OnSecond->Add([&] { at.push_back(rt().frameCount()); });
  // One frame short of a full second: 59 of 60 frames have passed since the tick at creation.
  Frames(59);
  EXPECT_TRUE(at.empty());
  Frames(1);
  EXPECT_EQ(at, (std::vector<long long>{60}));
  Frames(60);
  EXPECT_EQ(at, (std::vector<long long>{60, 120}));
}

TEST_F(Sdk, EventListsStartEmptyInANewRun) {
  int calls = 0;
  VantuSDK::OnUpdate->Add([&] { ++calls; });
  // The lambda added above refers to a local counter, so if the list outlived the run, the three
  // frames below would raise calls to 3.
  Restart();
  VantuSDK::Instance();
  Frames(3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(VantuSDK::OnUpdate->empty());
}

// ---------------------------------------------------------------- delayed calls

TEST_F(Sdk, DelayOfZeroOrLessCallsBackOnTheNextFrameNotAtOnce) {
  // A negative time is handled like zero. The callback must not run inside Delay itself, and the
  // extra frames show that it runs just once.
  for (float time : {0.0f, -1.0f}) {
    int calls = 0;
    VantuSDK::Delay(time, [&] { ++calls; });
    EXPECT_EQ(calls, 0) << time;
    Frames(1);
    EXPECT_EQ(calls, 1) << time;
    Frames(3);
    EXPECT_EQ(calls, 1) << time;
  }
}

TEST_F(Sdk, DelayWaitsItsGameSecondsAndSurvivesASceneLoad) {
  int calls = 0;
  VantuSDK::Delay(0.5f, [&] { ++calls; });
  rt().LoadScene(1);
  // Half a second is 30 frames, so the 29th is still too early and the 30th makes the call. The
  // scene load falls inside the wait and must not cancel or restart it.
  Frames(29);
  EXPECT_EQ(calls, 0);
  Frames(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(Sdk, DelayWithoutACallbackEndsQuietly) {
  // The null callback must be tolerated when the wait ends, which is why frames are run before the
  // log is checked for errors.
  VantuSDK::Delay(0, nullptr);
  Frames(2);
  EXPECT_EQ(log_->CountLevel(LogLevel::Error), 0);
}

// ---------------------------------------------------------------- the log

TEST_F(Sdk, LogWritesPrefixedEntriesOnlyWhileEnabled) {
  Log::D("one");
  Log::W("two");
  Log::E("three");
  const auto entries = log_->Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text, "[PL] one");
  EXPECT_EQ(entries[0].level, LogLevel::Info);
  EXPECT_EQ(entries[1].text, "[PL] two");
  EXPECT_EQ(entries[1].level, LogLevel::Warning);
  EXPECT_EQ(entries[2].text, "[PL] three");
  EXPECT_EQ(entries[2].level, LogLevel::Error);
  log_->Clear();
  // Silences all three levels and also ReportLevel, which writes through the same log.
  Log::Enabled = false;
  Log::D("one");
  Log::W("two");
  Log::E("three");
  VantuSDK::ReportLevel(3);
  EXPECT_TRUE(log_->Entries().empty());
  Restart();
  // The switch is not set back by hand: the restart alone has to return it to its default.
  EXPECT_TRUE(*Log::Enabled);  // on again in a new run
}

TEST_F(Sdk, ReportLevelWritesItsLine) {
  VantuSDK::ReportLevel(7);
  EXPECT_TRUE(log_->Contains("[PL] ---[SDK] ReportLevel: 7"));
  VantuSDK::TraceEvent("start_stage", {{"stageid", "1"}});  // no bridge: goes nowhere, breaks nothing
}

TEST(SdkStrings, NullOrEmpty) {
  // The cast gives the null pointer the type const char*, which picks the pointer overload instead
  // of building a std::string from null.
  EXPECT_TRUE(StringExtension::IsNullOrEmpty(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(StringExtension::IsNullOrEmpty(""));
  EXPECT_TRUE(StringExtension::IsNullOrEmpty(std::string()));
  EXPECT_FALSE(StringExtension::IsNullOrEmpty(" "));
  EXPECT_TRUE(StringExtension::IsNotNullOrEmpty(std::string("x")));
  EXPECT_FALSE(StringExtension::IsNotNullOrEmpty(static_cast<const char*>(nullptr)));
}

// ---------------------------------------------------------------- user id

// Runs whose machine has the given machine id file, or none.
class SdkUserId : public Sdk {
 protected:
  // Points the device lookup at one file only, so the result does not depend on the real machine.
  // The file is written next to the data folder, not in it: for a folder /tmp/x it is
  // /tmp/x-machine-id. A null id names a path that does not exist. The tests call this again after
  // each new runtime.
  void UseMachineId(const char* id) {
    std::vector<std::string> files;
    if (id) {
      const std::string file = dataDir_ + "/../" + std::filesystem::path(dataDir_).filename().string() + "-machine-id";
      std::ofstream(file) << id << "\n";
      machineIdFile_ = file;
      files.push_back(file);
    } else {
      files.push_back(dataDir_ + "/no-such-machine-id");
    }
    DeviceInfo::SetMachineIdFiles(files);
  }
  void TearDown() override {
    Sdk::TearDown();
    if (!machineIdFile_.empty()) std::filesystem::remove(machineIdFile_);
  }
  std::string machineIdFile_;
};

TEST_F(SdkUserId, IsTheMd5OfAppAndDeviceAndIsStoredOnce) {
  DeviceInfo::OverrideUniqueIdentifier("device-42");
  const std::string id = VantuSDK::GetUserId();
  // The hash input is the application identifier, a hyphen and the device id, so the same device
  // gives a different user id in another application.
  EXPECT_EQ(id, Md5Hex(DeviceInfo::AppIdentifier() + "-device-42"));
  EXPECT_FALSE(DeviceInfo::AppIdentifier().empty());
  EXPECT_EQ(Prefs::GetString("vantu_user_id"), id);
  EXPECT_EQ(log_->Count("[PL] user_id: " + id), 1);
  DeviceInfo::OverrideUniqueIdentifier("another-device");
  EXPECT_EQ(VantuSDK::GetUserId(), id);  // stored: not made again
  // Counts the bare prefix, so a second line with any other id would be noticed too.
  EXPECT_EQ(log_->Count("[PL] user_id: "), 1);
}

TEST_F(SdkUserId, IsStableAcrossRunsSharingADataFolderAndNewInAFreshOne) {
  UseMachineId(nullptr);  // a machine without an id: the data folder keeps the device's
  const std::string first = VantuSDK::GetUserId();
  EXPECT_TRUE(IsLowerHex(first, 32)) << first;
  Restart();
  UseMachineId(nullptr);
  EXPECT_EQ(VantuSDK::GetUserId(), first);
  Prefs::SetString("vantu_user_id", "");    // an empty stored id counts as absent
  EXPECT_EQ(VantuSDK::GetUserId(), first);  // made again from the same device id

  const std::string fresh = MakeTempDir("pelmora-test-fresh-");
  // The order matters: the old runtime ends before its folder is deleted, and dataDir_ is changed
  // before Options() is called, so that the new runtime is set up on the fresh folder.
  runtime_.reset();
  std::filesystem::remove_all(dataDir_);
  dataDir_ = fresh;
  runtime_ = std::make_unique<Runtime>(Options());
  UseMachineId(nullptr);
  const std::string other = VantuSDK::GetUserId();
  EXPECT_TRUE(IsLowerHex(other, 32));
  EXPECT_NE(other, first);
}

TEST_F(SdkUserId, OnAMachineWithAnIdItFollowsTheMachineNotTheFolder) {
  UseMachineId("0123456789abcdef0123456789abcdef");
  const std::string first = VantuSDK::GetUserId();
  // The expected value is computed from UniqueIdentifier(), which need not equal the text in the
  // file; the log check below would fail if the raw machine id were written out.
  EXPECT_EQ(first, Md5Hex(DeviceInfo::AppIdentifier() + "-" + DeviceInfo::UniqueIdentifier()));
  // The machine id itself never appears in the id's input or the log.
  EXPECT_FALSE(log_->Contains("0123456789abcdef0123456789abcdef"));
  // Drops the stored user id, so an equal result means it was derived again from the machine.
  Prefs::DeleteAll();
  EXPECT_EQ(VantuSDK::GetUserId(), first);
}

TEST_F(SdkUserId, AnEmptyDeviceIdIsReplacedByAFreshGuid) {
  DeviceInfo::OverrideUniqueIdentifier("");
  const std::string a = VantuSDK::GetUserId();
  EXPECT_TRUE(IsLowerHex(a, 32));
  // Without this the stored id would simply be returned; with it a new GUID is drawn, so the two
  // ids differ.
  Prefs::DeleteKey("vantu_user_id");
  const std::string b = VantuSDK::GetUserId();
  EXPECT_TRUE(IsLowerHex(b, 32));
  EXPECT_NE(a, b);
  const std::string guid = VantuSDK::NewGuid();
  // A GUID text is 32 hex digits and 4 hyphens, and the hyphens stand at indexes 8, 13, 18 and 23.
  ASSERT_EQ(guid.size(), 36u);
  for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(guid[i], '-') << guid;
  std::string hex = guid;
  std::erase(hex, '-');
  EXPECT_TRUE(IsLowerHex(hex, 32)) << guid;
  EXPECT_NE(VantuSDK::NewGuid(), guid);
}

TEST_F(Sdk, RegisteredUserIdIsKeptAcrossRuns) {
  // The call without an argument reads the registered id and the one with an argument stores it;
  // before any registration the result is empty.
  EXPECT_EQ(VantuSDK::RegisterUserID(), "");
  VantuSDK::RegisterUserID("abc");
  Restart();
  EXPECT_EQ(VantuSDK::RegisterUserID(), "abc");
  EXPECT_EQ(Prefs::GetString("vantu_register_user_id"), "abc");
}

TEST(SdkDigest, Md5EncodingIsLowerCaseHexOfTheUtf8Bytes) {
  EXPECT_EQ(VantuSDK::GetMD5Encoding(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(VantuSDK::GetMD5Encoding("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // Three UTF-8 bytes that form one character: the digest has to cover the bytes as given, not a
  // wider character code.
  EXPECT_EQ(VantuSDK::GetMD5Encoding("\xe4\xb8\xad"), Md5Hex("\xe4\xb8\xad"));  // "中"
}

// ---------------------------------------------------------------- time stamps

using std::chrono::seconds;
using Ticks = VantuSDK::Ticks;

// The fixture's clock: 2023-11-14 22:13:20 UTC.
constexpr std::int64_t kStart = 1'700'000'000;

TEST_F(Sdk, TimeStampsRoundTripInAZoneAwayFromUtcAndBeforeTheEpoch) {
  ScopedEnv tz("TZ", "Asia/Tokyo");  // +9 h, then and now
  const VantuSDK::LocalDateTime now = VantuSDK::LocalNow();
  // The local clock reads nine hours past UTC; the time stamp is the Unix time.
  EXPECT_EQ(std::chrono::duration_cast<seconds>(now.time_since_epoch()).count(), kStart + 9 * 3600);
  EXPECT_EQ(VantuSDK::TimeStampNow(), kStart);
  struct Case {
    std::int64_t stamp;
    // Counted in units of 100 ns, so 7'000'000 is 0.7 s.
    Ticks fraction;
    std::int64_t expected;  // truncated toward zero
  };
  // The negative rows tell truncation from rounding down: -1000 s plus 0.7 s is -999.3 s, which
  // must give -999, while rounding down would give -1000.
  const Case cases[] = {
      {kStart, Ticks(0), kStart},
      {kStart, Ticks(7'000'000), kStart},  // +0.7 s
      {0, Ticks(0), 0},
      {-1000, Ticks(0), -1000},
      {-1000, Ticks(7'000'000), -999},               // -999.3 s
      {-1000, Ticks(-3'000'000), -1000},             // -1000.3 s
      {-14'182'940, Ticks(5'000'000), -14'182'939},  // half a year before the epoch
  };
  for (const Case& c : cases) {
    const VantuSDK::LocalDateTime t = VantuSDK::TimeStampToDate(c.stamp) + c.fraction;
    EXPECT_EQ(VantuSDK::DateToTimeStamp(t), c.expected) << c.stamp;
    // Going to a stamp and back loses just the fraction, so the date must equal that of the
    // expected whole second.
    EXPECT_EQ(VantuSDK::TimeStampToDate(VantuSDK::DateToTimeStamp(t)), VantuSDK::TimeStampToDate(c.expected));
  }
  // The local epoch is 1970-01-01 09:00 in Tokyo.
  EXPECT_EQ(VantuSDK::TimeStampToDate(0).time_since_epoch(), std::chrono::duration_cast<Ticks>(std::chrono::hours(9)));
}

TEST_F(Sdk, TimeStampsUseTheOffsetOfTheirOwnZone) {
  ScopedEnv tz("TZ", "America/Sao_Paulo");  // -3 h in 1970 and now
  EXPECT_EQ(VantuSDK::TimeStampNow(), kStart);
  // At stamp 0 the local clock there reads 1969-12-31 21:00, so the date lies before the epoch and
  // its count is negative.
  EXPECT_EQ(VantuSDK::TimeStampToDate(0).time_since_epoch(), std::chrono::duration_cast<Ticks>(std::chrono::hours(-3)));
}

TEST_F(Sdk, RunningSecondsCountFromCreationAndNeverGoNegative) {
  VantuSDK::Instance();
  EXPECT_EQ(VantuSDK::TimeStampSinceAppStart(), VantuSDK::TimeStampNow());
  // Frames move the wall clock as well: 120 of them are 2 seconds. The jump of 10 seconds below
  // then adds to them, giving 12.
  Frames(120);
  EXPECT_EQ(VantuSDK::GetRunningSeconds(), 2);
  rt().AdvanceWallClock(10);
  EXPECT_EQ(VantuSDK::GetRunningSeconds(), 12);
  const std::int64_t now = VantuSDK::TimeStampNow();
  EXPECT_EQ(VantuSDK::GetRunningSeconds(now - 5), 5);
  // The start lies 60 seconds in the future, and the result is held at 0 instead of -60. The
  // overload taking a local date follows the same rule.
  EXPECT_EQ(VantuSDK::GetRunningSeconds(now + 60), 0);  // clock moved back
  EXPECT_EQ(VantuSDK::GetRunningSeconds(VantuSDK::TimeStampToDate(now + 60)), 0);
  EXPECT_EQ(VantuSDK::GetRunningSeconds(VantuSDK::TimeStampToDate(now - 3)), 3);
}

// ---------------------------------------------------------------- device, app and pages

TEST_F(Sdk, AppAndDeviceInformationComeFromThePlatform) {
  EXPECT_EQ(VantuSDK::SDKVersion(), "1.0.0");
  EXPECT_EQ(VantuSDK::GetAppBundle(), DeviceInfo::AppIdentifier());
  EXPECT_EQ(VantuSDK::GetAppVersion(), DeviceInfo::AppVersion());
  EXPECT_FALSE(VantuSDK::GetDeviceModel().empty());
  EXPECT_FALSE(VantuSDK::ShowStoreReview());
}

TEST_F(Sdk, NetIsAvailableOverCarrierDataOrALocalNetwork) {
  const std::pair<NetworkReachability, bool> cases[] = {{NotReachable, false},
                                                        {ReachableViaCarrierDataNetwork, true},
                                                        {ReachableViaLocalAreaNetwork, true}};
  for (auto [reach, available] : cases) {
    // Replaces the real network state, so each row is tested whatever the machine is connected to.
    Reachability::Override(reach);
    EXPECT_EQ(VantuSDK::NetAvailable(), available) << ReachabilityName(reach);
  }
}

TEST_F(Sdk, InitMakesTheSdkObjectOnce) {
  VantuSDK::Init();
  GameObject* host = VantuSDK::HostObject();
  ASSERT_NE(host, nullptr);
  VantuSDK::Init();
  EXPECT_EQ(VantuSDK::HostObject(), host);
  // The same host could still have gained a second SDKObject on the repeated Init, so the
  // components are counted too.
  EXPECT_EQ(host->GetComponents<SDKObject>().size(), 1u);
}

TEST_F(Sdk, PrivacyAndTermsPagesOpenOnTheConfiguredHost) {
  // Set for the whole test, since both pages are opened below; the log is then where the opened
  // addresses are checked.
  ScopedEnv noBrowser("PELMORA_NO_BROWSER", "1");
  EXPECT_EQ(VantuSDKConst::VANTU_PRIVACY_URL(), "https://www.pelmora.example/games/PelmoraPolicy_CN.html");
  EXPECT_EQ(VantuSDKConst::VANTU_TERMS_URL(), "https://www.pelmora.example/games/PelmoraTerm.html");
  VantuSDK::OpenPrivacyUrl();
  VantuSDK::OpenTermsUrl();
  EXPECT_TRUE(log_->Contains("[Url] https://www.pelmora.example/games/PelmoraPolicy_CN.html"));
  EXPECT_TRUE(log_->Contains("[Url] https://www.pelmora.example/games/PelmoraTerm.html"));
}

}  // namespace
}  // namespace pel::test
