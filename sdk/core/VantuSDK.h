#pragma once
// The maker SDK's facade. Its single instance (made on first use, one per Runtime) owns the
// persistent scene object "VantuSDK" that carries the SDK component and every long-lived
// component attached to it, and relays the frame and the application's pause, focus and quit
// messages as the static events below, plus a one-second tick. It also offers the SDK's shared
// services: the user id, whole-second time stamps, device and app information, the privacy and
// terms pages and delayed calls. Main thread only; every operation needs a live Runtime.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ratio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RuntimeStatic.h"
#include "sdk/core/AdTypes.h"
#include "sdk/core/CallbackList.h"
#include "sdk/core/Log.h"
#include "sdk/core/SDKObject.h"

// What the SDK start-up reports (defined with the ad vocabulary; only its raiser needs it whole).
class BaseSdkWrapper;

class VantuSDK {
 public:
  static constexpr const char* K_SDK_OBJECT_NAME = "VantuSDK";
  // A local date and time (no zone attached) in ticks of 100 ns.
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  using LocalDateTime = std::chrono::local_time<Ticks>;

  // An event's data: text keys to text values, in the order they were added.
  using TraceData = std::vector<std::pair<std::string, std::string>>;

  // Raised once when the device bridge has installed, with the user id. Subscribers may be
  // added one by one or the whole list replaced (Set).
  static inline pel::RuntimeStatic<pel::CallbackList<const VantuAdSDKRecords::SDKInitResult&>> OnInitCallback;
  // Lifecycle events. Raised from the SDK component's messages; the lists are read when each
  // message arrives, so later subscribers are reached.
  static inline pel::RuntimeStatic<pel::CallbackList<>> OnUpdate;     // once per frame
  static inline pel::RuntimeStatic<pel::CallbackList<>> OnSecond;     // every SECOND_INTERVAL
  static inline pel::RuntimeStatic<pel::CallbackList<bool>> OnPause;  // paused (true) / resumed
  static inline pel::RuntimeStatic<pel::CallbackList<bool>> OnFocus;  // gained (true) / lost
  static inline pel::RuntimeStatic<pel::CallbackList<>> OnQuit;       // about to quit
  // Game seconds between two OnSecond ticks.
  static inline pel::RuntimeStatic<float> SECOND_INTERVAL{1.0f};

  // The facade, created (with the SDK object) on first access.
  static VantuSDK& Instance();
  // The object that carries the SDK component; null once that component no longer exists.
  static pel::GameObject* HostObject();
  // Adds a new T to the SDK object and returns it; null (logged) when the object is gone.
  template <class T>
  static T* Attach();
  // Starts routine on the SDK component; an empty handle (logged) when the object is gone.
  static pel::RoutineHandle StartRoutine(pel::Routine routine);
  // Calls callback (when set) after time game seconds, or on the next frame when time <= 0.
  static void Delay(float time, std::function<void()> callback);
  static std::string SDKVersion();

  // Starts the SDK services once per run: makes the facade and its object if needed, then
  // installs the bridge, starts analytics, tracking and the ads handed in, in that order. A
  // later call does nothing.
  static void Init();
  // The ad facade sits above the core in the build: its start is handed in here by whoever
  // starts the SDK (the ads manager), so Init can run it last. Process-wide: it names code, not
  // state.
  enum class Service { Ads = 3 };
  static void SetServiceStart(Service service, void (*start)());
  // Hands a traced event to the bridge unchanged.
  static void TraceEvent(const std::string& eventName, const TraceData& dataDict);
  // Logs "---[SDK] ReportLevel: <level>" and reports the level to the bridge.
  static void ReportLevel(int level);
  // The bridge of this run: the device bridge, or the stub when vantuBridge is "stub".
  static BaseSdkWrapper* Wrapper();
  // The bridge's debug flag.
  static bool IsDebug();

  // The installation's user id: 32 lower-case hex digits, made once and kept in the
  // preferences ("vantu_user_id"); made again only when the stored value is missing or empty.
  static std::string GetUserId();
  // The user id registered with the log server ("vantu_register_user_id"; "" when absent).
  static std::string RegisterUserID();
  // Stores value as the registered user id.
  static void RegisterUserID(const std::string& value);
  // MD5 of the UTF-8 bytes of raw as 32 lower-case hex digits; raw itself when hashing fails
  // (the reason goes to the standard error stream).
  static std::string GetMD5Encoding(std::string_view raw);
  // A new random (version 4) GUID: 36 characters, lower-case hex in groups 8-4-4-4-12.
  static std::string NewGuid();

  // Whole seconds since the local 1970 epoch (1970-01-01 00:00 UTC seen in the local zone, with
  // the offset in force then), truncated toward zero.
  static std::int64_t TimeStampNow();
  // TimeStampNow when the facade was created.
  static std::int64_t TimeStampSinceAppStart();
  static std::int64_t DateToTimeStamp(LocalDateTime time);
  // The local epoch plus seconds (saturated at the ends of the tick range).
  static LocalDateTime TimeStampToDate(std::int64_t seconds);
  // The current local date and time of the engine's wall clock.
  static LocalDateTime LocalNow();
  // Seconds from the facade's creation (or from startStamp / startDate) to now; never negative.
  static std::int64_t GetRunningSeconds();
  static std::int64_t GetRunningSeconds(std::int64_t startStamp);
  static std::int64_t GetRunningSeconds(LocalDateTime startDate);

  static std::string GetDeviceName();
  static std::string GetDeviceModel();
  // The application identifier (package name) and version text, from the app settings.
  static std::string GetAppBundle();
  static std::string GetAppVersion();
  // True when the platform reports any internet reachability (carrier data or local network).
  static bool NetAvailable();
  // Open the privacy policy or terms of service page in the system browser.
  static void OpenPrivacyUrl();
  static void OpenTermsUrl();
  // Does nothing: the desktop has no store review prompt.
  static bool ShowStoreReview();

  VantuSDK(const VantuSDK&) = delete;
  VantuSDK& operator=(const VantuSDK&) = delete;

 private:
  VantuSDK();
  static pel::Routine SecondEvent();
  static pel::Routine DelayRoutine(float time, std::function<void()> callback);

  pel::Handle<SDKObject> _object;

  static inline pel::RuntimeStatic<std::unique_ptr<VantuSDK>> _instance;
  static inline pel::RuntimeStatic<bool> _initOnce{false};
  static inline pel::RuntimeStatic<bool> _servicesStarted{false};
  static inline pel::RuntimeStatic<bool> _adsStarted{false};
  static inline pel::RuntimeStatic<std::int64_t> tsSinceAppStart{0};
};

template <class T>
T* VantuSDK::Attach() {
  pel::GameObject* host = HostObject();
  if (!host) {
    Log::E("Attach: the SDK object no longer exists");
    return nullptr;
  }
  return host->AddComponent<T>();
}
