/*
 * Builds the facade once per run around a persistent scene object and turns that object's messages
 * into the static events. Init goes through Instance first, so the object exists before the
 * bridge, analytics and tracking start. Routines and delayed calls run on the same object and stop
 * being accepted once it is gone. Time stamps are whole seconds derived from 100 ns ticks of local
 * time, and the user id is a hash that is made once and then read back from the preferences.
 */
#include "sdk/core/VantuSDK.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Md5.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Reachability.h"
#include "engine/platform/Url.h"
#include "sdk/analytics/VantuAnalyticsSDK.h"
#include "sdk/analytics/VantuTrackingSDK.h"
#include "sdk/core/VantuSDKConfig.h"
#include "sdk/core/VantuSDKConst.h"
#include "sdk/core/VantuSDKPhone.h"
#include "sdk/core/VantuSDKStub.h"

namespace {
constexpr std::int64_t kTicksPerSecond = 10'000'000;

// Offset of the local zone from UTC, in seconds, in force at Unix time t.
std::int64_t LocalOffsetAt(std::time_t t) {
  tzset();  // follow a change of TZ
  std::tm tm{};
  // A time that cannot be converted is treated as UTC.
  if (!localtime_r(&t, &tm)) return 0;
  return tm.tm_gmtoff;
}

// 1970-01-01 00:00 UTC as a local date and time.
VantuSDK::LocalDateTime LocalEpoch() {
  // With a zone 8 hours ahead in 1970 the offset is 28800 s, so the epoch reads 08:00 on
  // 1970-01-01.
  return VantuSDK::LocalDateTime(VantuSDK::Ticks(LocalOffsetAt(0) * kTicksPerSecond));
}

bool IsLowerHex32(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string HexOf(const unsigned char* bytes, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // High half first, so byte 0x4f gives "4f" and leading zeros are kept.
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xf];
  }
  return out;
}

void RandomBytes(unsigned char* out, std::size_t n) {
  std::random_device rd;
  for (std::size_t i = 0; i < n; i += 4) {
    const unsigned int r = rd();
    // Each draw supplies four bytes, lowest first; the second bound stops a last group of fewer
    // than four from writing past the end.
    for (std::size_t k = 0; k < 4 && i + k < n; ++k) out[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
}
}  // namespace

// ---------------------------------------------------------------- facade and objects

VantuSDK::VantuSDK() {
  // Passed once per run, so there is never a second scene object relaying the same messages.
  if (*_initOnce) return;
  _initOnce = true;
  SDKObject* sdk = SDKObject::Create();
  _object = sdk;
  sdk->StartRoutine(SecondEvent());
  sdk->OnQuit = [] { OnQuit->Raise(); };
  sdk->OnUpdate = [] { OnUpdate->Raise(); };
  sdk->OnPause = [](bool paused) { OnPause->Raise(paused); };
  sdk->OnFocus = [](bool focused) { OnFocus->Raise(focused); };
  // The starting point for GetRunningSeconds without an argument.
  tsSinceAppStart = TimeStampNow();
}

VantuSDK& VantuSDK::Instance() {
  auto& held = *_instance;
  if (!held) held.reset(new VantuSDK());
  return *held;
}

pel::GameObject* VantuSDK::HostObject() {
  SDKObject* sdk = Instance()._object.get();
  return sdk ? sdk->gameObject() : nullptr;
}

pel::RoutineHandle VantuSDK::StartRoutine(pel::Routine routine) {
  SDKObject* sdk = Instance()._object.get();
  if (!sdk) {
    Log::E("StartRoutine: the SDK object no longer exists");
    return {};
  }
  return sdk->StartRoutine(std::move(routine));
}

pel::Routine VantuSDK::SecondEvent() {
  for (;;) {
    // Raising comes before waiting, so the first tick does not wait out an interval. The interval
    // is read again each round, so a change takes effect from the next wait.
    OnSecond->Raise();
    co_await pel::WaitSeconds(*SECOND_INTERVAL);
  }
}

pel::Routine VantuSDK::DelayRoutine(float time, std::function<void()> callback) {
  // Even a zero or negative time waits a frame, so the callback never runs inside the caller's
  // Delay. The parameters are held by value because the routine outlives the call that made it.
  if (time > 0) co_await pel::WaitSeconds(time);
  else co_await pel::NextFrame{};
  if (callback) callback();
}

void VantuSDK::Delay(float time, std::function<void()> callback) {
  // If the SDK object is gone, StartRoutine logs it and the callback is dropped uncalled.
  StartRoutine(DelayRoutine(time, std::move(callback)));
}

std::string VantuSDK::SDKVersion() { return VantuSDKConst::VANTU_SDK_VERSION; }

namespace {
void (*g_adsStart)() = nullptr;
}  // namespace

void VantuSDK::SetServiceStart(Service service, void (*start)()) {
  // Replacing the start after Init has run the ads has no effect in that run, because _adsStarted
  // is already set.
  if (service == Service::Ads) g_adsStart = start;
}

BaseSdkWrapper* VantuSDK::Wrapper() {
  const VantuSDKConfig* cfg = VantuSDKConfig::Instance();
  // Decided again at every call. A missing configuration, or any text other than exactly "stub",
  // selects the device bridge.
  if (cfg && cfg->vantuBridge == "stub") return &VantuSDKStub::Instance();
  return &VantuSDKPhone::Instance();
}

bool VantuSDK::IsDebug() {
  BaseSdkWrapper* w = Wrapper();
  return w && w->IsDebug();
}

void VantuSDK::Init() {
  Instance();
  // Each service starts once per run: a second start would register the installation with the
  // log server again. The ads start when a later call has been handed their start.
  if (!*_servicesStarted) {
    // Set before the services start, so an Init made from inside one of them does not start them
    // again.
    _servicesStarted = true;
    if (BaseSdkWrapper* bridge = Wrapper()) bridge->Install();
    VantuAnalyticsSDK::Init();
    VantuTrackingSDK::Init();
  }
  if (g_adsStart && !*_adsStarted) {
    _adsStarted = true;
    g_adsStart();
  }
}

void VantuSDK::TraceEvent(const std::string& eventName, const TraceData& dataDict) {
  if (BaseSdkWrapper* bridge = Wrapper()) bridge->TraceEvent(eventName, dataDict);
}

void VantuSDK::ReportLevel(int level) {
  Log::D("---[SDK] ReportLevel: " + std::to_string(level));
  if (BaseSdkWrapper* bridge = Wrapper()) bridge->ReportLevel(level);
}

// ---------------------------------------------------------------- user id

std::string VantuSDK::GetUserId() {
  std::string stored = pel::Prefs::GetString(VantuSDKConst::VANTU_USER_ID, "");
  // A stored id wins, so a device identifier that changes later does not change the user.
  if (!stored.empty()) return stored;
  std::string device = pel::DeviceInfo::UniqueIdentifier();
  // With no device identifier, a fresh GUID is hashed in its place, and only the stored result
  // keeps the id stable.
  if (device.empty()) device = NewGuid();
  std::string id;
  std::string error;
  // The package name is part of the input, so two apps on one device get different ids. The form
  // is checked too, because the result is stored and reused from then on.
  if (!pel::TryMd5Hex(GetAppBundle() + "-" + device, id, error) || !IsLowerHex32(id)) {
    // The raw identifier never becomes the user id: it would leave the device unhashed.
    unsigned char bytes[16];
    RandomBytes(bytes, sizeof bytes);
    id = HexOf(bytes, sizeof bytes);
    Log::E("GetUserId: MD5 failed (" + error + "); the user id is random");
  }
  Log::D("user_id: " + id);
  pel::Prefs::SetString(VantuSDKConst::VANTU_USER_ID, id);
  pel::Prefs::Save();
  return id;
}

std::string VantuSDK::RegisterUserID() { return pel::Prefs::GetString(VantuSDKConst::VANTU_REGISTER_USER_ID, ""); }

void VantuSDK::RegisterUserID(const std::string& value) {
  pel::Prefs::SetString(VantuSDKConst::VANTU_REGISTER_USER_ID, value);
  pel::Prefs::Save();
}

std::string VantuSDK::GetMD5Encoding(std::string_view raw) {
  std::string hex;
  std::string error;
  if (pel::TryMd5Hex(raw, hex, error)) return hex;
  std::fprintf(stderr, "[PL] GetMD5Encoding: %s\n", error.c_str());
  // GetUserId calls TryMd5Hex itself, since this fallback would hand it the unhashed text.
  return std::string(raw);
}

std::string VantuSDK::NewGuid() {
  unsigned char b[16];
  RandomBytes(b, sizeof b);
  // The masks keep the remaining random bits: 0xa7 becomes 0x47 in b[6] and 0xff becomes 0xbf in
  // b[8]. The third group therefore starts with 4 and the fourth with 8, 9, a or b.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  const std::string hex = HexOf(b, sizeof b);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12);
}

// ---------------------------------------------------------------- time

VantuSDK::LocalDateTime VantuSDK::LocalNow() {
  const double wall = pel::Time::WallClock();
  // Rounding down keeps the fraction non-negative before 1970 as well: -0.25 s splits into -1 s
  // and 7,500,000 ticks.
  const double whole = std::floor(wall);
  const auto seconds = static_cast<std::int64_t>(whole);
  const auto fraction = static_cast<std::int64_t>(std::floor((wall - whole) * kTicksPerSecond));
  const std::int64_t local = seconds + LocalOffsetAt(static_cast<std::time_t>(seconds));
  return LocalDateTime(Ticks(local * kTicksPerSecond + fraction));
}

std::int64_t VantuSDK::DateToTimeStamp(LocalDateTime time) {
  // duration_cast truncates toward zero, before the epoch too.
  return std::chrono::duration_cast<std::chrono::seconds>(time - LocalEpoch()).count();
}

VantuSDK::LocalDateTime VantuSDK::TimeStampToDate(std::int64_t seconds) {
  std::int64_t ticks = 0;
  // Plain signed overflow would be undefined. For example, 10^12 s would need 10^19 ticks, above
  // the 64-bit limit of about 9.22 * 10^18, so it is held at the maximum.
  if (__builtin_mul_overflow(seconds, kTicksPerSecond, &ticks)) {
    Log::E("TimeStampToDate: " + std::to_string(seconds) + " s is out of the date range");
    ticks = seconds > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  const LocalDateTime epoch = LocalEpoch();
  const std::int64_t base = epoch.time_since_epoch().count();
  std::int64_t sum = 0;
  // The shift by the epoch can overflow by itself near either end. That needs both terms to have
  // the same sign, so the sign of ticks tells which end to use.
  if (__builtin_add_overflow(base, ticks, &sum))
    sum = ticks > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return LocalDateTime(Ticks(sum));
}

std::int64_t VantuSDK::TimeStampNow() { return DateToTimeStamp(LocalNow()); }

std::int64_t VantuSDK::TimeStampSinceAppStart() { return *tsSinceAppStart; }

std::int64_t VantuSDK::GetRunningSeconds() { return GetRunningSeconds(*tsSinceAppStart); }

std::int64_t VantuSDK::GetRunningSeconds(std::int64_t startStamp) {
  const std::int64_t now = TimeStampNow();
  // The local clock can move back, by hand or when daylight saving ends. A start of 160 with now
  // at 100 gives 0, not -60.
  return now < startStamp ? 0 : now - startStamp;
}

std::int64_t VantuSDK::GetRunningSeconds(LocalDateTime startDate) {
  return GetRunningSeconds(DateToTimeStamp(startDate));
}

// ---------------------------------------------------------------- device, app and pages

std::string VantuSDK::GetDeviceName() { return pel::DeviceInfo::DeviceName(); }
std::string VantuSDK::GetDeviceModel() { return pel::DeviceInfo::DeviceModel(); }
std::string VantuSDK::GetAppBundle() { return pel::DeviceInfo::AppIdentifier(); }
std::string VantuSDK::GetAppVersion() { return pel::DeviceInfo::AppVersion(); }
bool VantuSDK::ShowStoreReview() { return false; }

bool VantuSDK::NetAvailable() { return pel::Reachability::Current() != pel::NotReachable; }

void VantuSDK::OpenPrivacyUrl() {
  const std::string url = VantuSDKConst::VANTU_PRIVACY_URL();
  // An empty address opens nothing and logs nothing; OpenTermsUrl keeps the same rule.
  if (!url.empty()) pel::OpenUrl(url);
}

void VantuSDK::OpenTermsUrl() {
  const std::string url = VantuSDKConst::VANTU_TERMS_URL();
  if (!url.empty()) pel::OpenUrl(url);
}
