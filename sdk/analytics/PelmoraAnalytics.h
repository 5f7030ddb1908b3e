#pragma once
// The client of the maker's log server. Every record ("register", "login", "playTime",
// "event", "ads") is written to a durable outbox when it is made and leaves it only when the
// server has answered 2xx, so a failed request, a crash or a closed laptop loses nothing:
// - each record is one POST to <vantuServerAddress>/log/<vantuServerProject>/<name>/<uuid> with
//   its content as a compact JSON body ("Content-Type: application/json") and its record id in
//   "X-Record-Id" (32 lower-case hex digits, the same on every attempt), so the server can drop
//   a record it has already stored;
// - while online, queued records leave one a second (the next only once the last has been
//   answered), the ad counters every fifth tick; pause, focus loss and quit store the play time
//   and send everything at once, after which the per-second sending stays off for the run;
// - a network error, a 5xx, 408 or 429 puts the record back into the queue in its creation
//   order (the head, for the record the trickle sent) and the trickle waits RETRY_DELAY_MIN
//   seconds, twice as long after each further failure, at most RETRY_DELAY_MAX; any other 4xx
//   means the server refused the record: it is dropped with an error log naming it;
// - beyond vantuOutboxMaxRecords unsent records the oldest are dropped, each logged;
// - records left in the outbox by an earlier process are queued first at Init, ahead of the new
//   run's "register"; the stored play time becomes its record in the same transaction that
//   clears the preference, so it is counted once.
// Records made before Init (before the player's consent started the SDK) wait in memory and
// reach the outbox at Init. Main thread only; needs a live Runtime.
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/RuntimeStatic.h"
#include "engine/platform/Http.h"
#include "sdk/analytics/AnalyticsOutbox.h"
#include "sdk/analytics/BaseAnalyticsWrapper.h"
#include "sdk/core/AdTypes.h"
#include "sdk/core/CallbackList.h"
#include "sdk/core/VantuSDKConfig.h"

class PelmoraAnalytics : public BaseAnalyticsWrapper {
 public:
  static constexpr float RETRY_DELAY_MIN = 2.0f;   // seconds of game time after a first failure
  static constexpr float RETRY_DELAY_MAX = 30.0f;  // the longest wait between two attempts
  static constexpr long REQUEST_TIMEOUT_MS = 15000;

  // The single instance, made on first use.
  static PelmoraAnalytics& Instance();

  // Whether the per-second sending is on: set by Init, cleared by the first flush.
  static inline pel::RuntimeStatic<bool> isUpdateSend{false};

  // Captures the configuration, queues the outbox's leftovers, subscribes to the SDK's
  // lifecycle events (once, however often it runs), queues "register" and "login", reports the
  // stored play time and starts the play-time clock.
  void Init() override;
  void TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) override;
  void AdsEvent(const std::string& adsPos, AdEvent adsEvent);

  void SendRegisterLog();
  void SendLoginLog();
  // Sends a "playTime" record at once.
  void SendPlayTimeLog(int playTime);
  void SendEventLog(const std::string& eventKey, const VantuSDK::TraceData& eventArgs);
  void SendAdsLog(const std::string& adsPos, AdEvent adEvent);
  // Sends a "register" record at once, leaving the registered user id alone.
  void SendServerTest();

  void OnVantuUpdate();
  void OnVantuPause(bool pause);
  void OnVantuFocus(bool focus);
  void OnVantuQuit();

  // Play seconds not yet reported ("vantu_play_once_time", 0 when absent).
  static int playOnceTime();
  static void playOnceTime(int value);

  // What the client holds: records waiting for the trickle or a flush, requests running.
  std::size_t QueuedCount() const { return logs.size(); }
  std::size_t InFlightCount() const { return inFlight_.size(); }

  PelmoraAnalytics();

 private:
  using Value = std::variant<long long, std::string>;
  struct LogData {
    LogData(std::string name, std::string uuid, std::vector<std::pair<std::string, Value>> content);
    std::string name;
    std::string uuid;
    std::vector<std::pair<std::string, Value>> content;
    std::string id;          // record id
    std::int64_t seq = 0;    // outbox row; 0 while it is not stored
    std::string adsPos;      // set while an "ads" record counts
    std::string storedBody;  // the body an earlier process stored, sent as it stands
    std::string Body() const;
  };

  // Writes rec to the outbox once Init has opened it.
  void Store(LogData& rec, const std::string& clearPrefKey = "");
  void Enqueue(LogData rec);
  void UpdateSendQueueLog();
  void QuitSendQueueLog();
  void SendAdsLogArray();
  void DoSendLog(LogData logData, bool byTrickle = false);
  void PostLogBody(const std::string& postUrl, const std::string& postBytes, const std::string& recordId);
  void OnAnswer(const std::string& recordId, const pel::HttpResponse& response);
  void StorePlayTime();
  bool Known(std::int64_t seq) const;

  VantuSDKConfig* sdkConfig = nullptr;
  std::deque<LogData> logs;                              // send queue, oldest first
  std::vector<std::pair<std::string, LogData>> adsLogs;  // per position, in first-event order
  float syncDelay = 0;
  int syncCount = 0;
  std::string url;
  std::int64_t startTimeSpan = 0;

  std::unique_ptr<AnalyticsOutbox> outbox_;
  std::vector<std::pair<std::string, LogData>> inFlight_;  // by record id
  std::set<std::string> droppedIds_;                       // dropped by the cap while in flight
  std::string trickleId_;                                  // the trickle's unanswered record
  double clock_ = 0;                                       // game seconds seen by OnVantuUpdate
  double retryAt_ = 0;                                     // the trickle sends again from this clock_
  float retryDelay_ = 0;                                   // the last wait after a failure; 0 after a success
  pel::CallbackList<>::Id updateId_ = 0, quitId_ = 0;
  pel::CallbackList<bool>::Id pauseId_ = 0, focusId_ = 0;

  static inline pel::RuntimeStatic<std::unique_ptr<PelmoraAnalytics>> instance;
};
