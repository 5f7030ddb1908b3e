#include "sdk/analytics/PelmoraAnalytics.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/Prefs.h"
#include "sdk/core/Log.h"
#include "sdk/core/VantuSDKConst.h"

namespace {
constexpr const char* kDefaultProject = "Pelmora";

// A random 128-bit record id as 32 lower-case hex digits. The id only has to be unique, so a
// generator seeded once from the system's entropy serves (a fresh random_device per record
// cost more than the rest of the record).
std::string NewRecordId() {
  static constexpr char kHex[] = "0123456789abcdef";
  static std::mt19937_64 generator = [] {
    std::random_device rd;
    std::seed_seq seed{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seed);
  }();
  std::string out;
  out.reserve(32);
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t r = generator();
    for (int k = 0; k < 16; ++k) out += kHex[(r >> (4 * k)) & 0xf];
  }
  return out;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  // The search resumes after the inserted text, so a placeholder inside with is left alone. what
  // must not be empty, or the loop would never end.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

std::string UrlOf(const VantuSDKConfig* cfg, const std::string& project) {
  const std::string address = cfg ? cfg->vantuServerAddress : std::string();
  return address + "/log/" + project + "/{0}/{1}";
}

// The server refused the record itself: sending it again cannot help.
bool Refused(long status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

// Writes the frame's records once the frame is over.
struct OutboxFrameEnd final : pel::FrameSystem {
  int Order() const override { return 1000; }
  void EndOfFrame() override { PelmoraAnalytics::Instance().CommitOutbox(); }
};
}  // namespace

// ---------------------------------------------------------------- records

PelmoraAnalytics::LogData::LogData(std::string n, std::string u, std::vector<std::pair<std::string, Value>> c)
    : name(std::move(n)), uuid(std::move(u)), content(std::move(c)), id(NewRecordId()) {}

std::string PelmoraAnalytics::LogData::Body() const {
  // A record read back from the outbox has no content, only this text, so it must be returned
  // unchanged.
  if (!storedBody.empty()) return storedBody;
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [key, value] : content) {
    if (const long long* n = std::get_if<long long>(&value)) j[key] = *n;
    else j[key] = std::get<std::string>(value);
  }
  // Bytes that are not valid UTF-8 become the replacement character; the default handler would
  // throw instead.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

PelmoraAnalytics& PelmoraAnalytics::Instance() {
  auto& held = *instance;
  if (!held) held = std::make_unique<PelmoraAnalytics>();
  return *held;
}

PelmoraAnalytics::PelmoraAnalytics() : url(UrlOf(VantuSDKConfig::Instance(), kDefaultProject)) {}

int PelmoraAnalytics::playOnceTime() { return pel::Prefs::GetInt(VantuSDKConst::VANTU_PLAY_ONCE_TIME, 0); }

void PelmoraAnalytics::playOnceTime(int value) {
  pel::Prefs::SetInt(VantuSDKConst::VANTU_PLAY_ONCE_TIME, value);
  pel::Prefs::Save();
}

// Read from the preferences once a run: each read would check the file for other writers.
std::string PelmoraAnalytics::UserIdNow() {
  if (!outbox_) return {};
  if (userId_.empty()) userId_ = VantuSDK::GetUserId();
  return userId_;
}

PelmoraAnalytics::LogData PelmoraAnalytics::Make(std::string name, std::vector<std::pair<std::string, Value>> content) {
  LogData rec(std::move(name), UserIdNow(), std::move(content));
  rec.order = nextOrder_++;
  return rec;
}

void PelmoraAnalytics::Store(LogData& rec, const std::string& clearPrefKey) {
  if (!outbox_) {
    // Before Init: kept in memory until the SDK starts, within the same cap.
    const int limit = sdkConfig ? sdkConfig->vantuOutboxMaxRecords
                                : (VantuSDKConfig::Instance() ? VantuSDKConfig::Instance()->vantuOutboxMaxRecords : 0);
    while (limit > 0 && static_cast<int>(logs.size()) >= limit) {
      Log::E("analytics records full (" + std::to_string(limit) + " records): dropped the oldest, record " +
             logs.front().name + " " + logs.front().id);
      logs.pop_front();
    }
    return;
  }
  outbox_->Add({0, rec.id, rec.name, rec.uuid, rec.Body(), rec.adsPos, rec.attempts}, clearPrefKey);
  rec.seq = -1;  // stored, or about to be
}

void PelmoraAnalytics::CommitOutbox(bool force) {
  if (!outbox_ || !outbox_->HasQueued()) return;
  // After a failed write (a full disk) the next try waits a second, unless a record must go.
  if (!force && clock_ < commitRetryAt_) return;
  std::vector<AnalyticsOutbox::Row> dropped;
  const int cap = sdkConfig ? sdkConfig->vantuOutboxMaxRecords : 0;
  if (!outbox_->Commit(cap, dropped)) {
    commitRetryAt_ = clock_ + 1.0;
    return;
  }
  commitRetryAt_ = 0;
  for (const AnalyticsOutbox::Row& d : dropped) {
    Log::E("analytics outbox full (" + std::to_string(cap) + " records): dropped the oldest, record " + d.name + " " +
           d.id);
    std::erase_if(logs, [&](const LogData& r) { return r.id == d.id; });
    std::erase_if(adsLogs, [&](const auto& p) { return p.second.id == d.id; });
    for (const auto& [id, r] : inFlight_)
      if (id == d.id) droppedIds_.insert(d.id);
  }
}

// Into the queue in creation order.
void PelmoraAnalytics::Enqueue(LogData rec) {
  isUpdateSend = true;
  // A new record goes last; one put back after a failure is found from the front.
  if (logs.empty() || logs.back().order < rec.order) {
    logs.push_back(std::move(rec));
    return;
  }
  auto at = std::find_if(logs.begin(), logs.end(), [&](const LogData& r) { return r.order > rec.order; });
  logs.insert(at, std::move(rec));
}

// ---------------------------------------------------------------- start

void PelmoraAnalytics::Init() {
  sdkConfig = VantuSDKConfig::Instance();
  url = UrlOf(sdkConfig, sdkConfig ? sdkConfig->vantuServerProject : std::string(kDefaultProject));

  const bool first = !outbox_;
  if (first) outbox_ = std::make_unique<AnalyticsOutbox>();
  pel::Runtime::Current().Service<OutboxFrameEnd>();
  // What an earlier process left unsent goes first, in the order it was made. An "ads" record
  // that was still counting when that process ended is complete now.
  std::deque<LogData> early;
  if (first) {
    for (AnalyticsOutbox::Row& row : outbox_->All()) {
      if (!row.adsPos.empty()) outbox_->Complete(row.id);
      LogData rec(row.name, row.uuid, {});
      rec.id = row.id;
      rec.seq = row.seq;
      rec.order = row.seq;
      rec.attempts = row.attempts;
      rec.storedBody = std::move(row.body);
      early.push_back(std::move(rec));
    }
  }
  // Then what this run made before the SDK started, now with the user id made at consent.
  // Storing may drop the oldest records (the cap), so the lists are rebuilt rather than walked
  // while they change.
  const bool hadEarly = !logs.empty() || !adsLogs.empty();
  const std::string uuid = hadEarly ? VantuSDK::GetUserId() : std::string();
  std::deque<LogData> made = std::move(logs);
  logs.clear();
  for (LogData& r : early) logs.push_back(std::move(r));
  for (LogData& r : made) {
    if (r.uuid.empty()) r.uuid = uuid;
    if (r.seq == 0) Store(r);
    logs.push_back(std::move(r));
  }
  auto counting = std::move(adsLogs);
  adsLogs.clear();
  for (auto& [pos, r] : counting) {
    if (r.uuid.empty()) r.uuid = uuid;
    if (r.seq == 0) Store(r);
    adsLogs.emplace_back(pos, std::move(r));
  }

  syncDelay = 0;
  syncCount = 0;
  isUpdateSend = true;

  VantuSDK::OnUpdate->Remove(updateId_);
  updateId_ = VantuSDK::OnUpdate->Add([] { Instance().OnVantuUpdate(); });
  VantuSDK::OnPause->Remove(pauseId_);
  pauseId_ = VantuSDK::OnPause->Add([](bool p) { Instance().OnVantuPause(p); });
  VantuSDK::OnFocus->Remove(focusId_);
  focusId_ = VantuSDK::OnFocus->Add([](bool f) { Instance().OnVantuFocus(f); });
  VantuSDK::OnQuit->Remove(quitId_);
  quitId_ = VantuSDK::OnQuit->Add([] { Instance().OnVantuQuit(); });

  SendRegisterLog();
  SendLoginLog();

  const int stored = playOnceTime();
  if (stored >= 1) {
    // The record and the cleared preference are one transaction: counted once, never lost.
    LogData rec = Make("playTime", {{"playTime", static_cast<long long>(stored)}});
    Store(rec, VantuSDKConst::VANTU_PLAY_ONCE_TIME);
    DoSendLog(std::move(rec));
  } else {
    playOnceTime(0);
  }
  CommitOutbox(true);
  startTimeSpan = VantuSDK::TimeStampNow();
}

// ---------------------------------------------------------------- records made

void PelmoraAnalytics::TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) {
  SendEventLog(eventName, dataDict);
}

void PelmoraAnalytics::AdsEvent(const std::string& adsPos, AdEvent adsEvent) { SendAdsLog(adsPos, adsEvent); }

void PelmoraAnalytics::SendRegisterLog() {
  LogData rec = Make("register", {{"device", VantuSDK::GetDeviceModel()}});
  const std::string uuid = rec.uuid;
  Store(rec);
  Enqueue(std::move(rec));
  if (!uuid.empty()) VantuSDK::RegisterUserID(uuid);
}

void PelmoraAnalytics::SendLoginLog() {
  LogData rec = Make("login", {{"times", 1LL}, {"version", VantuSDK::GetAppVersion()}});
  Store(rec);
  Enqueue(std::move(rec));
}

void PelmoraAnalytics::SendPlayTimeLog(int playTime) {
  LogData rec = Make("playTime", {{"playTime", static_cast<long long>(playTime)}});
  Store(rec);
  DoSendLog(std::move(rec));
}

void PelmoraAnalytics::SendEventLog(const std::string& eventKey, const VantuSDK::TraceData& eventArgs) {
  std::vector<std::pair<std::string, Value>> content{{"eventKey", eventKey}};
  // The server's record has three argument slots: the keys and any further values are dropped.
  for (std::size_t i = 0; i < eventArgs.size() && i < 3; ++i)
    content.emplace_back("arg" + std::to_string(i + 1), eventArgs[i].second);
  LogData rec = Make("event", std::move(content));
  Store(rec);
  Enqueue(std::move(rec));
}

void PelmoraAnalytics::SendAdsLog(const std::string& adsPos, AdEvent adEvent) {
  const char* counter = adEvent == AdEvent::AdsWake   ? "wakeUp"
                        : adEvent == AdEvent::AdsShow ? "wakeUpSucess"
                                                      : "finish";
  for (auto& [pos, rec] : adsLogs) {
    if (pos != adsPos) continue;
    for (auto& [key, value] : rec.content)
      if (key == counter) value = std::get<long long>(value) + 1;
    if (outbox_ && rec.seq != 0) outbox_->UpdateBody(rec.id, rec.Body());
    return;
  }
  std::vector<std::pair<std::string, Value>> content{{"adsId", adsPos},
                                                     {"wakeUp", 0LL},
                                                     {"wakeUpSucess", 0LL},
                                                     {"finish", 0LL}};
  for (auto& [key, value] : content)
    if (key == counter) value = 1LL;
  LogData rec = Make("ads", std::move(content));
  rec.adsPos = adsPos;
  Store(rec);
  adsLogs.emplace_back(adsPos, std::move(rec));
  isUpdateSend = true;
}

void PelmoraAnalytics::SendServerTest() {
  LogData rec("register", VantuSDK::GetUserId(), {{"device", VantuSDK::GetDeviceModel()}});
  rec.order = nextOrder_++;
  Store(rec);
  DoSendLog(std::move(rec));
}

// ---------------------------------------------------------------- sending

void PelmoraAnalytics::OnVantuUpdate() { UpdateSendQueueLog(); }

// getifaddrs is a system call walking every interface: once a second of game time is plenty.
bool PelmoraAnalytics::Online() {
  if (netCheckedAt_ < 0 || clock_ - netCheckedAt_ >= 1.0) {
    netCheckedAt_ = clock_;
    online_ = VantuSDK::NetAvailable();
  }
  return online_;
}

bool PelmoraAnalytics::HasWork() const { return !logs.empty() || !adsLogs.empty() || !senderId_.empty(); }

bool PelmoraAnalytics::SendNext() {
  if (!senderId_.empty() || clock_ < retryAt_) return false;
  // The oldest record whose own wait is over: one that keeps failing waits aside.
  auto next = std::find_if(logs.begin(), logs.end(), [&](const LogData& r) { return r.notBefore <= clock_; });
  if (next == logs.end()) return false;
  LogData rec = std::move(*next);
  logs.erase(next);
  DoSendLog(std::move(rec), true);
  return true;
}

void PelmoraAnalytics::UpdateSendQueueLog() {
  const float dt = pel::Time::deltaTime();
  syncDelay += dt;
  clock_ += dt;
  // The per-second sending runs while there is something to send.
  isUpdateSend = HasWork();
  if (flushBudget_ > 0 && *isUpdateSend && senderId_.empty()) {
    if (SendNext()) --flushBudget_;
    else if (logs.empty()) flushBudget_ = 0;
  }
  if (syncDelay >= 1.0f && *isUpdateSend && Online()) {
    syncDelay = 0;
    syncCount += 1;
    // One record at a time, so they arrive in the order they were made.
    SendNext();
  }
  if (syncCount >= 5 && *isUpdateSend && Online()) {
    syncCount = 0;
    SendAdsLogArray();
  }
}

void PelmoraAnalytics::SendAdsLogArray() {
  if (adsLogs.empty()) return;
  auto flushed = std::move(adsLogs);
  adsLogs.clear();
  for (auto& [pos, rec] : flushed) {
    if (outbox_ && rec.seq != 0) outbox_->Complete(rec.id);
    rec.adsPos.clear();
    DoSendLog(std::move(rec));
  }
}

// A pause or focus loss: a bounded run of records, one request after another, and the ads.
void PelmoraAnalytics::QuitSendQueueLog() {
  flushBudget_ = sdkConfig ? std::max(0, sdkConfig->vantuFlushMaxRecords) : 0;
  if (flushBudget_ > 0 && SendNext()) --flushBudget_;
  SendAdsLogArray();
}

void PelmoraAnalytics::DoSendLog(LogData logData, bool byQueue) {
  // Nothing reaches the server that is not on disk first (as far as the disk allows).
  if (outbox_ && outbox_->IsQueued(logData.id)) CommitOutbox(true);
  const std::string postUrl = Replace(Replace(url, "{0}", logData.name), "{1}", logData.uuid);
  const std::string body = logData.Body();
  const std::string id = logData.id;
  if (byQueue) senderId_ = id;
  inFlight_.emplace_back(id, std::move(logData));
  PostLogBody(postUrl, body, id);
}

void PelmoraAnalytics::PostLogBody(const std::string& postUrl, const std::string& postBytes,
                                   const std::string& recordId) {
  pel::HttpRequest request("POST", postUrl, postBytes, REQUEST_TIMEOUT_MS);
  request.headers = {{"Content-Type", "application/json"}, {"X-Record-Id", recordId}};
  // The callback carries just the id; the record itself stays in inFlight_ until OnAnswer takes
  // it.
  pel::Http::Send(std::move(request), [recordId](const pel::HttpResponse& r) { Instance().OnAnswer(recordId, r); });
}

void PelmoraAnalytics::DeadLetter(LogData& rec, long status, const std::string& reason) {
  Log::E("analytics record " + rec.name + " " + rec.id + " moved to the dead letters: " + reason);
  if (outbox_ && rec.seq != 0) outbox_->MoveToDeadLetters(rec.id, rec.attempts, status, reason);
}

void PelmoraAnalytics::OnAnswer(const std::string& recordId, const pel::HttpResponse& response) {
  Log::D("Status Code: " + std::to_string(response.statusCode));
  if (!response.ok) Log::E(response.error);
  else Log::D(response.text);

  auto it = std::find_if(inFlight_.begin(), inFlight_.end(), [&](const auto& p) { return p.first == recordId; });
  if (it == inFlight_.end()) return;
  LogData rec = std::move(it->second);
  inFlight_.erase(it);
  const bool byQueue = senderId_ == recordId;
  if (byQueue) senderId_.clear();
  const bool dropped = droppedIds_.erase(recordId) > 0;

  const long status = response.statusCode;
  if (status >= 200 && status < 300) {
    if (outbox_ && rec.seq != 0) outbox_->Remove(rec.id);
    retryDelay_ = 0;
    retryAt_ = 0;
  } else if (dropped) {
    return;
  } else if (Refused(status)) {
    DeadLetter(rec, status, "the log server refused it (status " + std::to_string(status) + ")");
  } else {
    // Not delivered: back into the queue, and the sending waits longer after each failure.
    retryDelay_ = retryDelay_ <= 0 ? RETRY_DELAY_MIN : std::min(retryDelay_ * 2, RETRY_DELAY_MAX);
    retryAt_ = clock_ + retryDelay_;
    if (status >= 300 && status < 400) {
      // A moved address is the configuration's to fix: following it would turn the POST into
      // a GET on some servers and count a record as delivered that never was.
      Log::E("the log server answered " + std::to_string(status) + " for record " + rec.name + " " + rec.id +
             (response.location.empty() ? std::string(" with no new address") : ", moved to " + response.location) +
             ": redirects are not followed; set vantuServerAddress to the server's address");
    }
    if (status != 0) {
      // The server answered, and not with a 2xx: this record's own failure.
      ++rec.attempts;
      const int most = sdkConfig ? sdkConfig->vantuOutboxMaxAttempts : 0;
      if (most > 0 && rec.attempts >= most) {
        DeadLetter(rec, status,
                   "failed " + std::to_string(rec.attempts) + " times (last status " + std::to_string(status) + ")");
        return;
      }
      if (outbox_ && rec.seq != 0) outbox_->Attempted(rec.id, rec.attempts);
      float own = RETRY_DELAY_MIN;
      for (int i = 0; i < rec.attempts && own < RETRY_DELAY_MAX; ++i) own *= 2;
      rec.notBefore = clock_ + std::min(own, RETRY_DELAY_MAX);
    }
    Enqueue(std::move(rec));
    return;
  }
  // A flush goes on with the next record as soon as this one is answered.
  if (byQueue && flushBudget_ > 0) {
    if (SendNext()) --flushBudget_;
  }
}

// ---------------------------------------------------------------- play time and lifecycle

void PelmoraAnalytics::StorePlayTime() {
  // Added to what is stored: 40 seconds kept and 25 more give 65. The preference is written before
  // anything is sent, and the next Init turns it into a record.
  playOnceTime(playOnceTime() + static_cast<int>(VantuSDK::GetRunningSeconds(startTimeSpan)));
  // Restarted so that a focus loss right after a pause adds just the time between them, not the
  // same stretch again.
  startTimeSpan = VantuSDK::TimeStampNow();
  QuitSendQueueLog();
}

void PelmoraAnalytics::OnVantuPause(bool pause) {
  // Coming back restarts the clock, so time spent paused does not count as played.
  if (pause) StorePlayTime();
  else startTimeSpan = VantuSDK::TimeStampNow();
}

void PelmoraAnalytics::OnVantuFocus(bool focus) {
  if (!focus) StorePlayTime();
  else startTimeSpan = VantuSDK::TimeStampNow();
}

// The app is ending: the frame loop has stopped, so this waits here, for a bounded time, on one
// request after another. Whatever is left stays in the outbox for the next start.
void PelmoraAnalytics::OnVantuQuit() {
  playOnceTime(playOnceTime() + static_cast<int>(VantuSDK::GetRunningSeconds(startTimeSpan)));
  startTimeSpan = VantuSDK::TimeStampNow();
  flushBudget_ = 0;
  SendAdsLogArray();
  CommitOutbox(true);
  using Clock = std::chrono::steady_clock;
  const float seconds = sdkConfig ? sdkConfig->vantuQuitSendSeconds : 0.0f;
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(std::max(0.0f, seconds)));
  auto& http = pel::Runtime::Current().Service<pel::HttpClient>();
  while (Clock::now() < end) {
    if (senderId_.empty() && !SendNext() && inFlight_.empty()) break;
    http.Pump();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  CommitOutbox(true);
}
