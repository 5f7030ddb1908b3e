#include "sdk/analytics/PelmoraAnalytics.h"

#include <algorithm>
#include <chrono>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "sdk/core/Log.h"
#include "sdk/core/VantuSDKConst.h"

namespace {
constexpr const char* kDefaultProject = "Pelmora";

// A record id as 32 lower-case hex digits: the record's making time (milliseconds since the
// Unix epoch, 12 digits) then 80 random bits. The time travels with the id through the outbox,
// so a record sent days later still says when it was made.
std::string NewRecordId() {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto made = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  std::random_device rd;
  std::string out;
  out.reserve(32);
  for (int k = 11; k >= 0; --k) out += kHex[(made >> (4 * k)) & 0xf];
  for (int i = 0; i < 3; ++i) {
    const unsigned int r = rd();
    for (int k = 0; k < (i < 2 ? 8 : 4); ++k) out += kHex[(r >> (4 * k)) & 0xf];
  }
  return out;
}

// The making time an id carries, as the "X-Record-Time" header's value.
std::string MadeAtOf(const std::string& recordId) {
  std::uint64_t made = 0;
  for (std::size_t i = 0; i < 12 && i < recordId.size(); ++i) {
    const char c = recordId[i];
    made = made * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return std::to_string(made);
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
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
}  // namespace

// ---------------------------------------------------------------- records

PelmoraAnalytics::LogData::LogData(std::string n, std::string u, std::vector<std::pair<std::string, Value>> c)
    : name(std::move(n)), uuid(std::move(u)), content(std::move(c)), id(NewRecordId()) {}

std::string PelmoraAnalytics::LogData::Body() const {
  if (!storedBody.empty()) return storedBody;
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [key, value] : content) {
    if (const long long* n = std::get_if<long long>(&value)) j[key] = *n;
    else j[key] = std::get<std::string>(value);
  }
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

bool PelmoraAnalytics::Known(std::int64_t seq) const {
  if (seq == 0) return false;
  for (const LogData& r : logs)
    if (r.seq == seq) return true;
  for (const auto& [pos, r] : adsLogs)
    if (r.seq == seq) return true;
  for (const auto& [id, r] : inFlight_)
    if (r.seq == seq) return true;
  return false;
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
  AnalyticsOutbox::Row row{0, rec.id, rec.name, rec.uuid, rec.Body(), rec.adsPos};
  std::vector<AnalyticsOutbox::Row> dropped;
  const int cap = sdkConfig ? sdkConfig->vantuOutboxMaxRecords : 0;
  if (!outbox_->Add(row, cap, dropped, clearPrefKey)) {
    // Unstorable (the disk is full or failing): the record is still sent from memory.
    if (!clearPrefKey.empty()) pel::Prefs::DeleteKey(clearPrefKey);
    return;
  }
  rec.seq = row.seq;
  for (const AnalyticsOutbox::Row& d : dropped) {
    Log::E("analytics outbox full (" + std::to_string(cap) + " records): dropped the oldest, record " + d.name + " " +
           d.id);
    std::erase_if(logs, [&](const LogData& r) { return r.seq == d.seq; });
    std::erase_if(adsLogs, [&](const auto& p) { return p.second.seq == d.seq; });
    droppedIds_.insert(d.id);
  }
}

// Into the queue in creation order: records not yet stored (seq 0) stay last, in arrival order.
void PelmoraAnalytics::Enqueue(LogData rec) {
  if (rec.seq == 0) {
    logs.push_back(std::move(rec));
    return;
  }
  auto at = std::find_if(logs.begin(), logs.end(), [&](const LogData& r) { return r.seq == 0 || r.seq > rec.seq; });
  logs.insert(at, std::move(rec));
}

// ---------------------------------------------------------------- start

void PelmoraAnalytics::Init() {
  sdkConfig = VantuSDKConfig::Instance();
  url = UrlOf(sdkConfig, sdkConfig ? sdkConfig->vantuServerProject : std::string(kDefaultProject));

  if (!outbox_) outbox_ = std::make_unique<AnalyticsOutbox>();
  // What an earlier process left unsent goes first, in the order it was made. An "ads" record
  // that was still counting when that process ended is complete now.
  std::deque<LogData> early;
  for (AnalyticsOutbox::Row& row : outbox_->All()) {
    if (Known(row.seq)) continue;
    if (!row.adsPos.empty()) outbox_->Complete(row.seq);
    LogData rec(row.name, row.uuid, {});
    rec.id = row.id;
    rec.seq = row.seq;
    rec.storedBody = std::move(row.body);
    early.push_back(std::move(rec));
  }
  // Then what this run made before the SDK started. Storing may drop the oldest records (the
  // cap), so the lists are rebuilt rather than walked while they change.
  std::deque<LogData> made = std::move(logs);
  logs.clear();
  for (LogData& r : early) logs.push_back(std::move(r));
  for (LogData& r : made) {
    if (r.seq == 0) Store(r);
    logs.push_back(std::move(r));
  }
  auto counting = std::move(adsLogs);
  adsLogs.clear();
  for (auto& [pos, r] : counting) {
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
    LogData rec("playTime", VantuSDK::GetUserId(), {{"playTime", static_cast<long long>(stored)}});
    Store(rec, VantuSDKConst::VANTU_PLAY_ONCE_TIME);
    DoSendLog(std::move(rec));
  } else {
    playOnceTime(0);
  }
  startTimeSpan = VantuSDK::TimeStampNow();
}

// ---------------------------------------------------------------- records made

void PelmoraAnalytics::TraceEvent(const std::string& eventName, const VantuSDK::TraceData& dataDict) {
  SendEventLog(eventName, dataDict);
}

void PelmoraAnalytics::AdsEvent(const std::string& adsPos, AdEvent adsEvent) { SendAdsLog(adsPos, adsEvent); }

void PelmoraAnalytics::SendRegisterLog() {
  const std::string uuid = VantuSDK::GetUserId();
  LogData rec("register", uuid, {{"device", VantuSDK::GetDeviceModel()}});
  Store(rec);
  Enqueue(std::move(rec));
  VantuSDK::RegisterUserID(uuid);
}

void PelmoraAnalytics::SendLoginLog() {
  LogData rec("login", VantuSDK::GetUserId(), {{"times", 1LL}, {"version", VantuSDK::GetAppVersion()}});
  Store(rec);
  Enqueue(std::move(rec));
}

void PelmoraAnalytics::SendPlayTimeLog(int playTime) {
  LogData rec("playTime", VantuSDK::GetUserId(), {{"playTime", static_cast<long long>(playTime)}});
  Store(rec);
  DoSendLog(std::move(rec));
}

void PelmoraAnalytics::SendEventLog(const std::string& eventKey, const VantuSDK::TraceData& eventArgs) {
  std::vector<std::pair<std::string, Value>> content{{"eventKey", eventKey}};
  // The server's record has three argument slots: the keys and any further values are dropped.
  for (std::size_t i = 0; i < eventArgs.size() && i < 3; ++i)
    content.emplace_back("arg" + std::to_string(i + 1), eventArgs[i].second);
  LogData rec("event", VantuSDK::GetUserId(), std::move(content));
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
    if (outbox_ && rec.seq != 0) outbox_->UpdateBody(rec.seq, rec.Body());
    return;
  }
  std::vector<std::pair<std::string, Value>> content{{"adsId", adsPos},
                                                     {"wakeUp", 0LL},
                                                     {"wakeUpSucess", 0LL},
                                                     {"finish", 0LL}};
  for (auto& [key, value] : content)
    if (key == counter) value = 1LL;
  LogData rec("ads", VantuSDK::GetUserId(), std::move(content));
  rec.adsPos = adsPos;
  Store(rec);
  adsLogs.emplace_back(adsPos, std::move(rec));
}

void PelmoraAnalytics::SendServerTest() {
  LogData rec("register", VantuSDK::GetUserId(), {{"device", VantuSDK::GetDeviceModel()}});
  Store(rec);
  DoSendLog(std::move(rec));
}

// ---------------------------------------------------------------- sending

void PelmoraAnalytics::OnVantuUpdate() { UpdateSendQueueLog(); }

void PelmoraAnalytics::UpdateSendQueueLog() {
  const float dt = pel::Time::deltaTime();
  syncDelay += dt;
  clock_ += dt;
  const bool online = VantuSDK::NetAvailable();
  if (syncDelay >= 1.0f && *isUpdateSend && online) {
    syncDelay = 0;
    syncCount += 1;
    // One record at a time, so they arrive in the order they were made.
    if (!logs.empty() && trickleId_.empty() && clock_ >= retryAt_) {
      LogData next = std::move(logs.front());
      logs.pop_front();
      DoSendLog(std::move(next), true);
    }
  }
  if (syncCount >= 5 && *isUpdateSend && online) {
    syncCount = 0;
    SendAdsLogArray();
  }
}

void PelmoraAnalytics::SendAdsLogArray() {
  if (adsLogs.empty()) return;
  auto flushed = std::move(adsLogs);
  adsLogs.clear();
  for (auto& [pos, rec] : flushed) {
    if (outbox_ && rec.seq != 0) outbox_->Complete(rec.seq);
    rec.adsPos.clear();
    DoSendLog(std::move(rec));
  }
}

void PelmoraAnalytics::QuitSendQueueLog() {
  isUpdateSend = false;
  auto all = std::move(logs);
  logs.clear();
  for (LogData& rec : all) DoSendLog(std::move(rec));
  SendAdsLogArray();
}

void PelmoraAnalytics::DoSendLog(LogData logData, bool byTrickle) {
  const std::string postUrl = Replace(Replace(url, "{0}", logData.name), "{1}", logData.uuid);
  const std::string body = logData.Body();
  const std::string id = logData.id;
  if (byTrickle) trickleId_ = id;
  inFlight_.emplace_back(id, std::move(logData));
  PostLogBody(postUrl, body, id);
}

void PelmoraAnalytics::PostLogBody(const std::string& postUrl, const std::string& postBytes,
                                   const std::string& recordId) {
  pel::HttpRequest request("POST", postUrl, postBytes, REQUEST_TIMEOUT_MS);
  request.headers = {{"Content-Type", "application/json"},
                     {"X-Record-Id", recordId},
                     {"X-Record-Time", MadeAtOf(recordId)}};
  pel::Http::Send(std::move(request), [recordId](const pel::HttpResponse& r) { Instance().OnAnswer(recordId, r); });
}

void PelmoraAnalytics::OnAnswer(const std::string& recordId, const pel::HttpResponse& response) {
  Log::D("Status Code: " + std::to_string(response.statusCode));
  if (!response.ok) Log::E(response.error);
  else Log::D(response.text);

  auto it = std::find_if(inFlight_.begin(), inFlight_.end(), [&](const auto& p) { return p.first == recordId; });
  if (it == inFlight_.end()) return;
  LogData rec = std::move(it->second);
  inFlight_.erase(it);
  const bool byTrickle = trickleId_ == recordId;
  if (byTrickle) trickleId_.clear();
  const bool dropped = droppedIds_.erase(recordId) > 0;

  const long status = response.statusCode;
  if (status >= 200 && status < 300) {
    if (outbox_ && rec.seq != 0) outbox_->Remove(rec.seq);
    retryDelay_ = 0;
    return;
  }
  if (Refused(status)) {
    Log::E("the log server refused record " + rec.name + " " + rec.id + " (status " + std::to_string(status) +
           "): dropped");
    if (outbox_ && rec.seq != 0) outbox_->Remove(rec.seq);
    return;
  }
  if (dropped) return;
  // Not delivered: back into the queue, and the trickle waits longer after each failure.
  retryDelay_ = retryDelay_ <= 0 ? RETRY_DELAY_MIN : std::min(retryDelay_ * 2, RETRY_DELAY_MAX);
  retryAt_ = clock_ + retryDelay_;
  Enqueue(std::move(rec));
}

// ---------------------------------------------------------------- play time and lifecycle

void PelmoraAnalytics::StorePlayTime() {
  playOnceTime(playOnceTime() + static_cast<int>(VantuSDK::GetRunningSeconds(startTimeSpan)));
  startTimeSpan = VantuSDK::TimeStampNow();
  QuitSendQueueLog();
}

void PelmoraAnalytics::OnVantuPause(bool pause) {
  if (pause) StorePlayTime();
  else startTimeSpan = VantuSDK::TimeStampNow();
}

void PelmoraAnalytics::OnVantuFocus(bool focus) {
  if (!focus) StorePlayTime();
  else startTimeSpan = VantuSDK::TimeStampNow();
}

void PelmoraAnalytics::OnVantuQuit() { StorePlayTime(); }
