#include "kits/compliance/Identity.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Debug.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "kits/compliance/ComplianceClient.h"
#include "kits/compliance/ComplianceInfo.h"

namespace kits {
namespace {

constexpr const char* kConfigPath = "Kits/ComplianceKit";

// Two digits per byte, so the 16-byte trace ids and page tokens are 32 characters long.
std::string RandomHex(int bytes) {
  std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
  RAND_bytes(raw.data(), bytes);
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : raw) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

struct LocalDate {
  int year, month, day;
};

// The local date by the engine's wall clock. The C fields are offset: tm_year 124 with tm_mon 0
// means year 2024, month 1.
LocalDate Today() {
  const std::time_t now = static_cast<std::time_t>(std::floor(pel::Time::WallClock()));
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// Zero-padded, so one day always gives the same text; usage days are compared as strings.
std::string DayKey(const LocalDate& d) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

void Record(std::string op, std::vector<std::pair<std::string, pel::TraceValue>> fields) {
  pel::TraceRecord record{"compliance", {{"op", std::move(op)}}};
  for (auto& f : fields) record.fields.push_back(std::move(f));
  pel::Trace::Record(std::move(record));
}

const char* StatusName(LoginStatus s) {
  switch (s) {
    case LoginStatus::NotLoggedIn: return "not logged in";
    case LoginStatus::LoginInProgress: return "login in progress";
    case LoginStatus::LoggedInAnonymously: return "logged in anonymously";
    case LoginStatus::LoggedIn: return "logged in";
  }
  return "?";
}

}  // namespace

ComplianceKitConfig ComplianceKitConfig::Load() {
  ComplianceKitConfig c;
  pel::LoadJsonResource(
      kConfigPath,
      [&c](const pel::Json& j, pel::LoadContext&) {
        const std::string where = std::string("[ComplianceKit] ") + kConfigPath + ".json";
        if (!j.is_object()) {
          pel::Debug::LogError(where + " is not an object; the defaults are used");
          return;
        }
        std::set<std::string> known;
        auto bad = [&where](const char* key, const pel::Json& v, const char* want) {
          pel::Debug::LogWarning(where + ": \"" + key + "\" is " + v.dump().substr(0, 40) + ", not " + want +
                                 "; the default is kept");
        };
        auto text = [&](const char* key, std::string& out, bool mayBeEmpty) {
          known.insert(key);
          auto it = j.find(key);
          if (it == j.end()) return;
          if (!it->is_string() || (!mayBeEmpty && it->get<std::string>().empty())) bad(key, *it, "a text");
          else out = it->get<std::string>();
        };
        auto number = [&](const char* key, double& out, double lo, double hi) {
          known.insert(key);
          auto it = j.find(key);
          if (it == j.end()) return;
          if (!it->is_number() || it->get<double>() < lo || it->get<double>() > hi)
            bad(key, *it, ("a number from " + pel::Json(lo).dump() + " to " + pel::Json(hi).dump()).c_str());
          else out = it->get<double>();
        };
        auto integer = [&](const char* key, int& out, int lo, int hi) {
          known.insert(key);
          auto it = j.find(key);
          if (it == j.end()) return;
          if (!it->is_number_integer() || it->get<long long>() < lo || it->get<long long>() > hi)
            bad(key, *it, ("a whole number from " + std::to_string(lo) + " to " + std::to_string(hi)).c_str());
          else out = it->get<int>();
        };
        auto fileName = [&](const char* key, std::string& out) {
          std::string v = out;
          text(key, v, false);
          if (v.find('/') != std::string::npos) bad(key, j[key], "a file name without a folder");
          else out = v;
        };
        fileName("accountsFile", c.accountsFile);
        fileName("deviceUsageFile", c.deviceUsageFile);
        text("pageHost", c.pageHost, false);
        integer("pagePort", c.pagePort, 0, 65535);
        text("pagePath", c.pagePath, false);
        number("answerDelaySeconds", c.answerDelaySeconds, 0, 60);
        integer("hashIterations", c.hashIterations, 10000, static_cast<int>(AccountStore::kMaxIterations));
        number("unverifiedDailySeconds", c.unverifiedDailySeconds, 0, 86400);
        number("minorDailySeconds", c.minorDailySeconds, 0, 86400);
        number("pageTokenSeconds", c.pageTokenSeconds, 1, 86400 * 7);
        text("limitTitle", c.limitTitle, false);
        text("limitMessage", c.limitMessage, false);
        text("limitTitleEnglish", c.limitTitleEnglish, false);
        text("limitMessageEnglish", c.limitMessageEnglish, false);
        text("unverifiedRule", c.unverifiedRule, false);
        text("minorRule", c.minorRule, false);
        text("executionTitle", c.executionTitle, false);
        for (auto it = j.begin(); it != j.end(); ++it)
          if (!known.count(it.key()))
            pel::Debug::LogWarning(where + ": the key \"" + it.key() + "\" is unknown and ignored");
      },
      true);
  if (c.pagePath[0] != '/') c.pagePath = "/" + c.pagePath;
  return c;
}

Identity::Identity() : config_(ComplianceKitConfig::Load()) {
  const std::string dir = pel::Runtime::Current().dataDir();
  accounts_ = std::make_shared<AccountStore>(dir + "/" + config_.accountsFile, config_.hashIterations);
  device_ = std::make_shared<DeviceUsage>(dir + "/" + config_.deviceUsageFile);
  now_->store(pel::Time::WallClock());
}

Identity::~Identity() {
  *alive_ = false;
  // The page's handler uses tokens_ and tokensMutex_, which are declared after page_ and so
  // destroyed before it. Stopping the page here happens while they still exist.
  if (page_) page_->Stop();
}

Identity& Identity::Current() { return pel::Runtime::Current().Service<Identity>(); }

// Even with a delay of 0 the call waits for a SampleInput pass and never runs inside After. The
// clock is the runtime's unscaled time.
void Identity::After(double delay, std::function<void()> fn) {
  due_.push_back({pel::Runtime::Current().unscaledTime() + delay, dueOrder_++, std::move(fn)});
}

void Identity::SetLanguage(const std::string& language) {
  language_ = language == "zh-Hans" ? "zh-Hans" : "en";
  if (page_) page_->SetLanguage(language_);
}

void Identity::SampleInput() {
  now_->store(pel::Time::WallClock());
  const double now = pel::Runtime::Current().unscaledTime();
  std::vector<Due> ready;
  for (auto it = due_.begin(); it != due_.end();) {
    if (it->time <= now) {
      ready.push_back(std::move(*it));
      it = due_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(ready.begin(), ready.end(), [](const Due& a, const Due& b) { return a.order < b.order; });
  for (Due& d : ready) d.fn();
}

// ---- identity ----

void Identity::Register(const std::string& email, const std::string& password, Completion done) {
  Record("register", {{"email", email}});
  auto store = accounts_;
  struct Outcome {
    bool ok = false, refused = false;
    std::string why;
  };
  auto result = std::make_shared<Outcome>();
  std::weak_ptr<bool> alive = alive_;
  // The slow hash runs off the main thread; the answer comes back in a later frame.
  pel::detail::SubmitWorkerJob(
      [store, email, password, result] {
        result->ok = store->Add(email, password, result->why);
        // A taken or empty e-mail is a definite no; a file that cannot be
        // written is the service failing to answer.
        result->refused = !result->ok && (email.empty() || password.empty() || store->Find(email).has_value());
      },
      [this, alive, email, result, done = std::move(done)] {
        if (alive.expired()) return;
        After(config_.answerDelaySeconds, [this, email, result, done] {
          IdentityResult r{this, std::nullopt};
          if (!result->ok) {
            r.error = result->why;
            r.refused = result->refused;
          }
          Record("register-result", {{"email", email}, {"ok", result->ok}});
          if (done) done(r);
          // A new account is not verified: the service asks for the page.
          if (result->ok) After(config_.answerDelaySeconds, [this, email] { OfferRealNamePage(email); });
        });
      });
}

void Identity::Login(const std::string& email, const std::string& password, Completion done) {
  Record("login", {{"email", email}});
  status_ = LoginStatus::LoginInProgress;
  auto store = accounts_;
  auto found = std::make_shared<std::optional<Account>>();
  std::weak_ptr<bool> alive = alive_;
  pel::detail::SubmitWorkerJob(
      [store, email, password, found] { *found = store->Check(email, password); },
      [this, alive, email, found, done = std::move(done)] {
        if (alive.expired()) return;
        After(config_.answerDelaySeconds, [this, email, found, done] {
          IdentityResult r{this, std::nullopt};
          if (!*found) {
            status_ = LoginStatus::NotLoggedIn;
            session_ = {};
            r.error = "the e-mail address or the password is wrong";
            r.refused = true;
          } else {
            status_ = (*found)->anonymous ? LoginStatus::LoggedInAnonymously : LoginStatus::LoggedIn;
            session_ = {};
            session_.email = email;
            // The registration that served the page is over.
            if (page_) page_->Stop();
          }
          Record("login-result", {{"email", email}, {"status", std::string(StatusName(status_))}});
          if (*found) {
            // The device's play time today follows whichever account logs in on it, before
            // anyone is told what is left of it.
            const Account& a = **found;
            const std::string day = DayKey(Today());
            const double played = std::max(device_->On(day), a.usageDay == day ? a.usageSeconds : 0.0);
            accounts_->TakeOverUsage(email, day, played);
            if (device_->On(day) < played) device_->Add(day, played - device_->On(day));
          }
          if (done) done(r);
          if (!*found) return;
          const Account& a = **found;
          RaisePayJudgement(AgeBand(a), a.realName ? 1 : 0);
          RaiseJudgeTime(static_cast<int>(UsedToday()));
          CheckAllowance();
        });
      });
}

// ---- client ----

void Identity::AttachClient(ComplianceClient* client) { client_ = client; }

ComplianceClient* Identity::client() const { return client_.get(); }

int Identity::AgeBand(const Account& a) const {
  if (!a.realName) return -1;
  const LocalDate d = Today();
  const int age = ResidentId::AgeOn(a.birth, d.year, d.month, d.day);
  return age >= 18 ? 18 : age >= 16 ? 16 : age >= 8 ? 8 : 1;
}

double Identity::DeviceUsedToday() const { return device_->On(DayKey(Today())); }

double Identity::AllowanceToday() const {
  std::optional<Account> a = session_.email.empty() ? std::nullopt : accounts_->Find(session_.email);
  if (!a || !a->realName) return config_.unverifiedDailySeconds;
  const LocalDate d = Today();
  return ResidentId::AgeOn(a->birth, d.year, d.month, d.day) < 18 ? config_.minorDailySeconds : -1;
}

void Identity::ShowInfo(const std::string& text) {
  Record("info", {{"text", text}});
  ComplianceInfo::Show(text);
}

void Identity::JudgePay(const std::string& context) {
  Record("judge-pay", {{"context", context}});
  std::optional<Account> a = session_.email.empty() ? std::nullopt : accounts_->Find(session_.email);
  if (!a) {
    pel::Debug::LogWarning("[ComplianceKit] a pay judgement without a login answers 'unknown'");
    After(config_.answerDelaySeconds, [this] { RaisePayJudgement(-1, 0); });
    return;
  }
  const int band = AgeBand(*a), real = a->realName ? 1 : 0;
  After(config_.answerDelaySeconds, [this, band, real] { RaisePayJudgement(band, real); });
}

// Usage stored under another day counts as 0, so the allowance renews at local midnight even
// before a heartbeat resets the stored total.
double Identity::UsedToday() const {
  if (session_.email.empty()) return 0;
  std::optional<Account> a = accounts_->Find(session_.email);
  if (!a || a->usageDay != DayKey(Today())) return 0;
  return a->usageSeconds;
}

void Identity::ContinueHeartbeat(const std::string& context, int durationSeconds) {
  if (status_ != LoginStatus::LoggedIn && status_ != LoginStatus::LoggedInAnonymously) {
    pel::Debug::LogWarning("[ComplianceKit] a heartbeat without a login is ignored");
    return;
  }
  const double now = pel::Time::WallClock();
  double counted = 0;
  // The time since the last beat counts, as far as the last beat announced play.
  if (session_.lastBeat >= 0) counted = std::clamp(now - session_.lastBeat, 0.0, double(session_.lastDuration));
  session_.lastBeat = now;
  session_.lastDuration = std::max(0, durationSeconds);
  const double used = accounts_->AddUsage(session_.email, DayKey(Today()), counted);
  device_->Add(DayKey(Today()), counted);
  Record("heartbeat", {{"context", context}, {"duration", static_cast<long long>(durationSeconds)}, {"used", used}});
  RaiseJudgeTime(static_cast<int>(used));
  CheckAllowance();
}

void Identity::CheckAllowance() {
  if (session_.email.empty() || session_.kickedOff) return;
  std::optional<Account> a = accounts_->Find(session_.email);
  if (!a) return;
  double allowance = 0;
  std::string rule;
  if (!a->realName) {
    allowance = config_.unverifiedDailySeconds;
    rule = config_.unverifiedRule;
  } else {
    const LocalDate d = Today();
    if (ResidentId::AgeOn(a->birth, d.year, d.month, d.day) < 18) {
      allowance = config_.minorDailySeconds;
      rule = config_.minorRule;
    }
  }
  if (rule.empty() || UsedToday() < allowance) return;
  session_.kickedOff = true;
  const std::string traceId = RandomHex(16);
  openTraces_.push_back(traceId);
  pel::Debug::Log("[ComplianceKit] the daily allowance of " + session_.email + " is used up (" + rule + ")");
  const bool english = English();
  After(config_.answerDelaySeconds, [this, english] {
    RaiseMessage(english ? config_.limitTitleEnglish : config_.limitTitle,
                 english ? config_.limitMessageEnglish : config_.limitMessage, "PlayTimeLimit");
  });
  After(config_.answerDelaySeconds * 2, [this, traceId, rule] { RaiseKickOff(traceId, rule); });
}

void Identity::ReportExecution(const std::string& traceId, const std::string& ruleName, long long executionTimeMs,
                               const std::string& context) {
  Record("report-execution",
         {{"traceId", traceId}, {"ruleName", ruleName}, {"executionTime", executionTimeMs}, {"context", context}});
  auto it = std::find(openTraces_.begin(), openTraces_.end(), traceId);
  if (it == openTraces_.end()) {
    pel::Debug::LogWarning("[ComplianceKit] a report for an unknown trace id is ignored");
    return;
  }
  // Each trace id can be reported once; a repeat ends in the warning above and gets no message.
  openTraces_.erase(it);
  After(config_.answerDelaySeconds, [this, ruleName, executionTimeMs, context] {
    RaiseMessage(config_.executionTitle, "rule " + ruleName + " executed at " + std::to_string(executionTimeMs),
                 context);
  });
}

// ---- the page ----

void Identity::OfferRealNamePage(const std::string& email) {
  if (!page_) {
    const double lifetime = config_.pageTokenSeconds;
    page_ = std::make_unique<RealNamePage>(
        config_.pageHost, config_.pagePort, config_.pagePath,
        [this, store = accounts_, now = now_, lifetime](const std::string& token, const BirthDate& birth, bool english,
                                                        std::string& why) {
          std::string owner;
          {
            std::lock_guard lock(tokensMutex_);
            auto it = tokens_.find(token);
            if (it != tokens_.end() && now->load() - it->second.issued > lifetime)
              tokens_.erase(it), it = tokens_.end();
            if (it == tokens_.end()) {
              why = english ? "This link has expired. Please go back to the game and open the page again."
                            : "此认证链接已失效，请回到游戏重新打开";
              return false;
            }
            owner = it->second.email;
          }
          if (!store->MarkVerified(owner, birth)) {
            why = english ? "The verification could not be saved. Please try again later."
                          : "认证信息未能保存，请稍后再试";
            return false;
          }
          std::lock_guard lock(tokensMutex_);
          tokens_.erase(token);
          return true;
        });
    page_->SetLanguage(language_);
  }
  if (!page_->running() && !page_->Start()) return;
  const std::string token = RandomHex(16);
  {
    std::lock_guard lock(tokensMutex_);
    const double now = now_->load();
    for (auto it = tokens_.begin(); it != tokens_.end();)
      it = now - it->second.issued > config_.pageTokenSeconds ? tokens_.erase(it) : std::next(it);
    tokens_[token] = {email, now};
  }
  RaiseUrl(page_->Url(token));
  page_->ShowForm(token);
}

// ---- events ----

void Identity::RaiseMessage(const std::string& title, const std::string& msg, const std::string& context) {
  // Traced before the client is looked up, so the event is on record even when no client is
  // attached or no handler is set. The other Raise methods do the same.
  Record("message", {{"title", title}, {"msg", msg}, {"context", context}});
  if (ComplianceClient* c = client(); c && c->OnMessage) c->OnMessage(title, msg, context);
}

void Identity::RaiseKickOff(const std::string& traceId, const std::string& ruleName) {
  Record("kick-off", {{"traceId", traceId}, {"ruleName", ruleName}});
  if (ComplianceClient* c = client(); c && c->OnKickOff) c->OnKickOff(traceId, ruleName);
}

void Identity::RaiseUrl(const std::string& url) {
  // The address carries the page's one-time token: the trace keeps only its start.
  Record("url", {{"url", RealNamePage::Masked(url)}});
  if (ComplianceClient* c = client(); c && c->OnUrl) c->OnUrl(url);
}

void Identity::RaiseJudgeTime(int seconds) {
  Record("judge-time", {{"duration", static_cast<long long>(seconds)}});
  if (ComplianceClient* c = client(); c && c->OnJudgeTime) c->OnJudgeTime(seconds);
}

// The age here is the band worked out in Login, not years: a verified 17-year-old arrives as 16
// with isReal 1.
void Identity::RaisePayJudgement(int age, int isReal) {
  Record("pay-judgement", {{"age", static_cast<long long>(age)}, {"isReal", static_cast<long long>(isReal)}});
  if (ComplianceClient* c = client(); c && c->OnPayJudgement) c->OnPayJudgement(age, isReal);
}

}  // namespace kits
