#include "kits/compliance/Identity.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "kits/compliance/ComplianceClient.h"

namespace kits {
namespace {

constexpr const char* kConfigPath = "Kits/ComplianceKit";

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

LocalDate Today() {
  const std::time_t now = static_cast<std::time_t>(std::floor(pel::Time::WallClock()));
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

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
        if (!j.is_object()) {
          pel::Debug::LogError(std::string("[ComplianceKit] ") + kConfigPath + ".json is not an object");
          return;
        }
        auto text = [&j](const char* key, std::string& out) {
          if (auto it = j.find(key); it != j.end() && it->is_string()) out = it->get<std::string>();
        };
        auto number = [&j](const char* key, double& out) {
          if (auto it = j.find(key); it != j.end() && it->is_number() && it->get<double>() >= 0)
            out = it->get<double>();
        };
        auto integer = [&j](const char* key, int& out) {
          if (auto it = j.find(key); it != j.end() && it->is_number_integer() && it->get<int>() >= 0)
            out = it->get<int>();
        };
        text("accountsFile", c.accountsFile);
        text("pageHost", c.pageHost);
        integer("pagePort", c.pagePort);
        text("pagePath", c.pagePath);
        number("answerDelaySeconds", c.answerDelaySeconds);
        integer("hashIterations", c.hashIterations);
        number("unverifiedDailySeconds", c.unverifiedDailySeconds);
        number("minorDailySeconds", c.minorDailySeconds);
        text("limitTitle", c.limitTitle);
        text("limitMessage", c.limitMessage);
        text("unverifiedRule", c.unverifiedRule);
        text("minorRule", c.minorRule);
        text("executionTitle", c.executionTitle);
      },
      true);
  if (c.hashIterations < 10000) c.hashIterations = 10000;
  if (c.accountsFile.empty() || c.accountsFile.find('/') != std::string::npos)
    c.accountsFile = "compliance-accounts.json";
  if (c.pagePath.empty() || c.pagePath[0] != '/') c.pagePath = "/" + c.pagePath;
  return c;
}

Identity::Identity() : config_(ComplianceKitConfig::Load()) {
  accounts_ = std::make_shared<AccountStore>(pel::Runtime::Current().dataDir() + "/" + config_.accountsFile,
                                             config_.hashIterations);
}

Identity::~Identity() {
  *alive_ = false;
  if (page_) page_->Stop();
}

Identity& Identity::Current() { return pel::Runtime::Current().Service<Identity>(); }

void Identity::After(double delay, std::function<void()> fn) {
  due_.push_back({pel::Runtime::Current().unscaledTime() + delay, dueOrder_++, std::move(fn)});
}

void Identity::SampleInput() {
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
  auto result = std::make_shared<std::pair<bool, std::string>>();
  std::weak_ptr<bool> alive = alive_;
  // The slow hash runs off the main thread; the answer comes back in a later frame.
  pel::detail::SubmitWorkerJob([store, email, password,
                                result] { result->first = store->Add(email, password, result->second); },
                               [this, alive, email, result, done = std::move(done)] {
                                 if (alive.expired()) return;
                                 After(config_.answerDelaySeconds, [this, email, result, done] {
                                   IdentityResult r{this, std::nullopt};
                                   if (!result->first) r.error = result->second;
                                   Record("register-result", {{"email", email}, {"ok", result->first}});
                                   if (done) done(r);
                                   // A new account is not verified: the service asks for the page.
                                   if (result->first)
                                     After(config_.answerDelaySeconds, [this, email] { OfferRealNamePage(email); });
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
          } else {
            status_ = (*found)->anonymous ? LoginStatus::LoggedInAnonymously : LoginStatus::LoggedIn;
            session_ = {};
            session_.email = email;
            // The registration that served the page is over.
            if (page_) page_->Stop();
          }
          Record("login-result", {{"email", email}, {"status", std::string(StatusName(status_))}});
          if (done) done(r);
          if (!*found) return;
          const Account& a = **found;
          int band = 0;
          if (a.realName) {
            const LocalDate d = Today();
            const int age = ResidentId::AgeOn(a.birth, d.year, d.month, d.day);
            band = age >= 18 ? 18 : age >= 16 ? 16 : age >= 8 ? 8 : 0;
          }
          RaisePayJudgement(band, a.realName ? 1 : 0);
          CheckAllowance();
        });
      });
}

// ---- client ----

void Identity::AttachClient(ComplianceClient* client) { client_ = client; }

ComplianceClient* Identity::client() const { return client_.get(); }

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
  Record("heartbeat", {{"context", context}, {"duration", static_cast<long long>(durationSeconds)}, {"used", used}});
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
  After(config_.answerDelaySeconds,
        [this] { RaiseMessage(config_.limitTitle, config_.limitMessage, "PlayTimeLimit"); });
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
  openTraces_.erase(it);
  After(config_.answerDelaySeconds, [this, ruleName, executionTimeMs, context] {
    RaiseMessage(config_.executionTitle, "rule " + ruleName + " executed at " + std::to_string(executionTimeMs),
                 context);
  });
}

// ---- the page ----

void Identity::OfferRealNamePage(const std::string& email) {
  if (!page_) {
    page_ = std::make_unique<RealNamePage>(config_.pageHost, config_.pagePort, config_.pagePath,
                                           [this, store = accounts_](const std::string& token, const BirthDate& birth,
                                                                     std::string& why) {
                                             std::string owner;
                                             {
                                               std::lock_guard lock(tokensMutex_);
                                               auto it = tokens_.find(token);
                                               if (it == tokens_.end()) {
                                                 why = "此认证链接已失效，请回到游戏重新打开";
                                                 return false;
                                               }
                                               owner = it->second;
                                             }
                                             if (!store->MarkVerified(owner, birth)) {
                                               why = "认证信息未能保存，请稍后再试";
                                               return false;
                                             }
                                             std::lock_guard lock(tokensMutex_);
                                             tokens_.erase(token);
                                             return true;
                                           });
  }
  if (!page_->running() && !page_->Start()) return;
  const std::string token = RandomHex(16);
  {
    std::lock_guard lock(tokensMutex_);
    tokens_[token] = email;
  }
  RaiseUrl(page_->Url(token));
  page_->ShowForm(token);
}

// ---- events ----

void Identity::RaiseMessage(const std::string& title, const std::string& msg, const std::string& context) {
  Record("message", {{"title", title}, {"msg", msg}, {"context", context}});
  if (ComplianceClient* c = client(); c && c->OnMessage) c->OnMessage(title, msg, context);
}

void Identity::RaiseKickOff(const std::string& traceId, const std::string& ruleName) {
  Record("kick-off", {{"traceId", traceId}, {"ruleName", ruleName}});
  if (ComplianceClient* c = client(); c && c->OnKickOff) c->OnKickOff(traceId, ruleName);
}

void Identity::RaiseUrl(const std::string& url) {
  Record("url", {{"url", url}});
  if (ComplianceClient* c = client(); c && c->OnUrl) c->OnUrl(url);
}

void Identity::RaisePayJudgement(int age, int isReal) {
  Record("pay-judgement", {{"age", static_cast<long long>(age)}, {"isReal", static_cast<long long>(isReal)}});
  if (ComplianceClient* c = client(); c && c->OnPayJudgement) c->OnPayJudgement(age, isReal);
}

}  // namespace kits
