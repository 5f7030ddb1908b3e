#pragma once
// The client of the maker's log server. Every record ("register", "login", "playTime",
// "event", "ads") is written to a durable outbox and leaves it only when the server has
// answered 2xx, so a failed request, a crash or a closed laptop loses nothing:
// - each record is one POST to <vantuServerAddress>/log/<vantuServerProject>/<name>/<uuid> with
//   its content as a compact JSON body ("Content-Type: application/json") and its record id in
//   "X-Record-Id" (32 lower-case hex digits, the same on every attempt), so the server can drop
//   a record it has already stored;
// - the records made in a frame are written in one transaction at the frame's end, and any
//   record not yet written is written before it is sent;
// - one request at a time: while the outbox holds records they leave one a second, the ad
//   counters every fifth tick; a pause or focus loss stores the play time and sends up to
//   vantuFlushMaxRecords back to back; a quit sends what it can within vantuQuitSendSeconds
//   and leaves the rest for the next start;
// - a failed attempt keeps the record and the sending waits RETRY_DELAY_MIN seconds, twice as
//   long after each further failure in a row, at most RETRY_DELAY_MAX; a network error is not
//   the record's fault, but an answer that fails it (a 3xx, which is never followed and is
//   logged with its new address, a 5xx, 408 or 429) counts against it, and it then waits on its
//   own, longer each time, while the records behind it go; after vantuOutboxMaxAttempts such
//   answers, or at once for any other 4xx (the server refused it), it moves to the dead
//   letters, logged;
// - beyond vantuOutboxMaxRecords unsent records the oldest are dropped, each logged;
// - records left in the outbox by an earlier process are queued first at Init, ahead of the new
//   run's "register"; the stored play time becomes its record in the same transaction that
//   clears the preference, so it is counted once;
// - the network state is read at most once a second of game time.
// Records made before Init (before the player's consent started the SDK) wait in memory,
// without a user id, and reach the outbox at Init with the user id made then. Main thread
// only; needs a live Runtime.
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

  // Whether the per-second sending is on: while records wait, from Init on.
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
  // True once Init has run (the player has consented): records are stored from then on.
  bool Started() const { return outbox_ != nullptr; }
  // Rows of the outbox (stored or about to be) and of its dead letters; 0 before Init.
  std::int64_t OutboxCount() const { return outbox_ ? outbox_->Count() : 0; }
  std::int64_t DeadLetterCount() const { return outbox_ ? outbox_->DeadLetterCount() : 0; }
  // The outbox once Init has opened it (tests reach its connection through it).
  AnalyticsOutbox* outbox() { return outbox_.get(); }
  // Writes the records made since the last call in one transaction (see the top).
  void CommitOutbox(bool force = false);

  PelmoraAnalytics();

 private:
  using Value = std::variant<long long, std::string>;
  struct LogData {
    LogData(std::string name, std::string uuid, std::vector<std::pair<std::string, Value>> content);
    std::string name;
    std::string uuid;
    std::vector<std::pair<std::string, Value>> content;
    std::string id;          // record id
    std::int64_t seq = 0;    // not 0 once in the outbox (or queued for it); 0 in memory before Init
    std::string adsPos;      // set while an "ads" record counts
    std::string storedBody;  // the body an earlier process stored, sent as it stands
    std::int64_t order = 0;  // creation order across runs (the outbox's seq for leftovers)
    int attempts = 0;        // answers that failed it
    double notBefore = 0;    // clock_ from which it may be sent again
    std::string Body() const;
  };

  // Writes rec to the outbox once Init has opened it.
  void Store(LogData& rec, const std::string& clearPrefKey = "");
  void Enqueue(LogData rec);
  // The user id for a new record: none before Init, so nothing is made before consent.
  std::string UserIdNow();
  LogData Make(std::string name, std::vector<std::pair<std::string, Value>> content);
  bool Online();
  bool HasWork() const;
  // Sends the oldest record that may go now, if the one request at a time is free.
  bool SendNext();
  void DeadLetter(LogData& rec, long status, const std::string& reason);
  void UpdateSendQueueLog();
  void QuitSendQueueLog();
  void SendAdsLogArray();
  void DoSendLog(LogData logData, bool byQueue = false);
  void PostLogBody(const std::string& postUrl, const std::string& postBytes, const std::string& recordId);
  void OnAnswer(const std::string& recordId, const pel::HttpResponse& response);
  void StorePlayTime();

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
  std::string senderId_;                                   // the one unanswered queued record
  int flushBudget_ = 0;                                    // records a pause may still send
  std::int64_t nextOrder_ = std::int64_t{1} << 40;         // after every stored seq
  double netCheckedAt_ = -1;                               // clock_ of the last network read
  bool online_ = false;
  std::string userId_;        // made at consent, then kept
  double commitRetryAt_ = 0;  // after a failed write, the next try
  double clock_ = 0;          // game seconds seen by OnVantuUpdate
  double retryAt_ = 0;        // the trickle sends again from this clock_
  float retryDelay_ = 0;      // the last wait after a failure; 0 after a success
  pel::CallbackList<>::Id updateId_ = 0, quitId_ = 0;
  pel::CallbackList<bool>::Id pauseId_ = 0, focusId_ = 0;

  static inline pel::RuntimeStatic<std::unique_ptr<PelmoraAnalytics>> instance;
};
