#include "compliance/AntiAddictionAgent.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "compliance/AntiAddictionTipPanel.h"
#include "compliance/AntiConst.h"
#include "compliance/AntiMessageTipPanel.h"
#include "compliance/AntiNetworkPanel.h"
#include "compliance/AntiRegisterPanel.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/ui/Localization.h"
#include "kits/compliance/Identity.h"
#include "kits/compliance/RealNamePage.h"
#include "kits/credentials/CredentialStore.h"
#include "sdk/core/Log.h"

void AntiAddictionAgent::Reflect(pel::Fields<AntiAddictionAgent>& f) {
  f.Add("clientApi", &AntiAddictionAgent::clientApi);
}

// The panel is looked up afresh on each call and not cached, so callers test the result for null
// every time.
AntiNetworkPanel* AntiAddictionAgent::networkPanel() const {
  return gameObject()->GetComponentInChildren<AntiNetworkPanel>();
}
AntiRegisterPanel* AntiAddictionAgent::registerPanel() const {
  return gameObject()->GetComponentInChildren<AntiRegisterPanel>();
}
AntiAddictionTipPanel* AntiAddictionAgent::tipPanel() const {
  return gameObject()->GetComponentInChildren<AntiAddictionTipPanel>();
}
AntiMessageTipPanel* AntiAddictionAgent::messageTipPanel() const {
  return gameObject()->GetComponentInChildren<AntiMessageTipPanel>();
}

void AntiAddictionAgent::Awake() {
  pel::DontDestroyOnLoad(gameObject());
  // LoginStep's registration path goes on only through OnUrl, so without a client a first login
  // does not get past the network panel.
  if (kits::ComplianceClient* client = clientApi.get()) {
    client->OnMessage = [this](const std::string& t, const std::string& m, const std::string& c) {
      OnMessage(t, m, c);
    };
    client->OnKickOff = [this](const std::string& id, const std::string& rule) { OnKickOff(id, rule); };
    client->OnUrl = [this](const std::string& url) { OnUrlResult(url); };
    client->OnPayJudgement = [this](int age, int isReal) { OnJudgeUser(age, isReal); };
  } else {
    Log::E("[Anti] the agent has no compliance client (clientApi)");
  }
  // Cleared before the routines start, because both loops read these flags.
  loginSuccess = false;
  isKickOff = false;
  StartRoutine(HeartBeat());
  StartRoutine(HeartQuit());
}

void AntiAddictionAgent::CheckLogin(std::function<void()> callback) {
  loadSuccess = std::move(callback);
  kits::Identity::Current().SetLanguage(pel::Localization::Get().language());
  if (AntiNetworkPanel* p = networkPanel()) p->ShowPanel();
  StartRoutine(ActionDelay(0.1f, [this] { LoginStep(); }));
}

namespace {

void TraceNewAccount(const std::string& reason) {
  pel::Trace::Record({"anti", {{"op", std::string("new-account")}, {"reason", reason}}});
}

// A run that keeps failing to make an account stops trying by itself; the retry button goes on.
constexpr int kNewAccountsPerRun = 3;

}  // namespace

void AntiAddictionAgent::LoginStep() {
  const std::string email = AntiConst::EmailID();
  if (email.empty()) {
    NewAccount("");
    return;
  }
  const std::string password = AntiConst::PwdID();
  if (password.empty()) {
    NewAccount("the password of the stored account " + email + " is missing or cannot be read (" +
               kits::CredentialStore::FilePath() + " or the secret service)");
    return;
  }
  email_ = email;
  password_ = password;
  LoginWith(false);
}

void AntiAddictionAgent::LoginWith(bool afterPage) {
  pel::Handle<AntiAddictionAgent> self = this;
  kits::Identity::Current().Login(email_, password_, [self, afterPage](const kits::IdentityResult& r) {
    if (!self) return;
    if (r.error) {
      self->LoginFailed("the login of " + self->email_ + " failed: " + *r.error, r.refused, [self, afterPage] {
        if (self) self->LoginWith(afterPage);
      });
      return;
    }
    if (afterPage) {
      self->AfterPageLogin();
      return;
    }
    if (AntiNetworkPanel* p = self->networkPanel()) p->HidePanel();
    self->LoggedIn();
  });
}

void AntiAddictionAgent::LoginFailed(const std::string& why, bool refused, std::function<void()> retry) {
  if (refused) {
    NewAccount(why);
    return;
  }
  pel::Debug::LogWarning("[Anti] " + why + "; the service did not answer: the player may try again");
  pel::Trace::Record({"anti", {{"op", std::string("unanswered")}, {"reason", why}}});
  if (AntiNetworkPanel* p = networkPanel()) p->ShowRetry(std::move(retry));
}

void AntiAddictionAgent::NewAccount(const std::string& reason) {
  if (!reason.empty()) {
    pel::Debug::LogWarning("[Anti] " + reason + ": a new device account is made");
    TraceNewAccount(reason);
  }
  pel::Handle<AntiAddictionAgent> self = this;
  if (++newAccounts_ > kNewAccountsPerRun) {
    pel::Debug::LogError("[Anti] " + std::to_string(kNewAccountsPerRun) +
                         " new accounts were refused in this run; the player may try again");
    newAccounts_ = 0;
    if (AntiNetworkPanel* p = networkPanel())
      p->ShowRetry([self] {
        if (self) self->NewAccount("");
      });
    return;
  }
  if (AntiNetworkPanel* p = networkPanel(); p && !p->isOpen()) p->ShowPanel();
  if (AntiConst::IsUserCreate()) AntiConst::ForgetAccount();
  // The pair stays in memory for this run's registration and logins; the e-mail is stored
  // only once its password is, so a later run never finds an e-mail without its password.
  email_ = AntiConst::GetRandEmailID();
  password_ = AntiConst::GetRandPwdID(16);
  if (!AntiConst::StoreAccount(email_, password_))
    pel::Debug::LogWarning("[Anti] the new account " + email_ +
                           " could not be stored: it serves this run only, and the next run makes another");
  RegisterAccount();
}

void AntiAddictionAgent::RegisterAccount() {
  pel::Handle<AntiAddictionAgent> self = this;
  kits::Identity::Current().Register(email_, password_, [self](const kits::IdentityResult& r) {
    if (!self) return;
    if (!r.error) {
      Log::D("====Register OK====");
      // The flow goes on when the service asks for the real-name page (OnUrlResult).
      return;
    }
    self->LoginFailed("the registration of " + self->email_ + " failed: " + *r.error, r.refused, [self] {
      if (self) self->RegisterAccount();
    });
  });
}

void AntiAddictionAgent::AfterPageLogin() {
  AntiAddictionTipPanel* tip = tipPanel();
  if (!tip) return;
  pel::Handle<AntiAddictionAgent> self = this;
  tip->OpenPanel([self] {
    if (!self) return;
    if (AntiNetworkPanel* p = self->networkPanel()) p->HidePanel();
    self->LoggedIn();
  });
  // A player who closed the page without registering hears once what that means today.
  kits::Identity& kit = kits::Identity::Current();
  const std::optional<kits::Account> account = kit.accounts().Find(email_);
  if (allowanceTold_ || !account || account->realName) return;
  const double allowance = kit.AllowanceToday();
  if (allowance < 0) return;
  allowanceTold_ = true;
  const int minutes = static_cast<int>(std::ceil(std::max(0.0, allowance - kit.UsedToday()) / 60.0));
  pel::Localization& words = pel::Localization::Get();
  words.SetToken("ANTIMINUTES", std::to_string(minutes));
  words.SetToken("ANTIDAILYMINUTES", std::to_string(static_cast<int>(std::ceil(allowance / 60.0))));
  pel::Debug::Log("[Anti] the account is not verified: " + std::to_string(minutes) +
                  " minutes of today's play are left");
  ShowMessageTip(words.GetTranslation("AntiAllowanceTitle"), words.GetTranslation("AntiAllowanceMessage"), nullptr);
}

// Common end of both login paths. The flag is set before the continuation runs, so code called
// from there already sees the login as done. loadSuccess is not cleared, so another successful
// login runs it again.
void AntiAddictionAgent::LoggedIn() {
  loginSuccess = true;
  if (loadSuccess) loadSuccess();
}

void AntiAddictionAgent::ShowAntiTip(std::function<void()> resultAction) {
  // Without a tip panel nothing is shown and resultAction is dropped without being run.
  // ShowMessageTip behaves the same way.
  if (AntiAddictionTipPanel* p = tipPanel())
    p->OpenPanel([action = std::move(resultAction)] {
      if (action) action();
    });
}

void AntiAddictionAgent::ShowMessageTip(const std::string& title, const std::string& msg,
                                        std::function<void()> resultAction) {
  if (AntiMessageTipPanel* p = messageTipPanel())
    p->OpenPanel(title, msg, [action = std::move(resultAction)] {
      if (action) action();
    });
}

void AntiAddictionAgent::OnUrlResult(const std::string& url) {
  // The address carries the page's one-time token: the log keeps only its start.
  Log::D("--- OnResult: result:  " + kits::RealNamePage::Masked(url));
  if (AntiNetworkPanel* p = networkPanel()) p->HidePanel();
  AntiRegisterPanel* panel = registerPanel();
  if (!panel) return;
  pel::Handle<AntiAddictionAgent> self = this;
  panel->OpenPanel(url, [self] {
    if (!self) return;
    // A page that follows a direct login still logs in with the account of this run.
    if (self->email_.empty()) {
      self->email_ = AntiConst::EmailID();
      self->password_ = AntiConst::PwdID();
    }
    self->LoginWith(true);
  });
}

void AntiAddictionAgent::OnMessage(const std::string& title, const std::string& msg, const std::string& context) {
  Log::D("OnMessage");
  Log::D("title:" + title);
  Log::D("msg:" + msg);
  Log::D("context:" + context);
  // The service's answer to an executed rule is no reason to send anyone off.
  if (title.find("Execution") != std::string::npos) return;
  // Only the latest pair is kept, for HeartQuit to show. The title test above is case-sensitive: a
  // title containing "Execution" leaves the stored pair as it was.
  kickOffTitle = title;
  kickOffMsg = msg;
}

void AntiAddictionAgent::OnKickOff(const std::string& traceId, const std::string& ruleName) {
  Log::D("OnKickOff:traceId:" + traceId + "ruleName:" + ruleName);
  Log::D("traceId:" + traceId);
  Log::D("ruleName:" + ruleName);
  ReportExectuion(traceId, ruleName);
  // HeartQuit shows the stored message, so an order that arrives while kickOffMsg is empty is
  // reported but does not raise the flag.
  if (!kickOffMsg.empty()) isKickOff = true;
}

void AntiAddictionAgent::OnJudgeUser(int, int) {}

// The clock value is in seconds: 12.3456 becomes 12345.6 and is floored to 12345 ms. Without a
// client nothing is sent.
void AntiAddictionAgent::ReportExectuion(const std::string& traceId, const std::string& ruleName) {
  // Whole milliseconds of UTC since 1970-01-01.
  const long long ms = static_cast<long long>(std::floor(pel::Time::WallClock() * 1000.0));
  if (kits::ComplianceClient* client = clientApi.get())
    client->ReportExecution(traceId, ruleName, ms, "ReportExecution");
}

pel::Routine AntiAddictionAgent::HeartBeat() {
  for (;;) {
    // loginSuccess stays set after a login, so the live status is what stops the beats after a
    // logout. While the condition fails it is tested every frame, which sends the first beat
    // promptly after login; after a beat the next test comes 250 s later.
    if (loginSuccess && kits::Identity::Current().loginStatus() == kits::LoginStatus::LoggedIn && clientApi) {
      clientApi->ContinueHeartbeat("continue beat", 300);
      co_await pel::WaitSeconds(250);
    } else {
      co_await pel::NextFrame{};
    }
  }
}

pel::Routine AntiAddictionAgent::HeartQuit() {
  bool shown = false;
  for (;;) {
    // An order that arrives before the login is done is held, since isKickOff stays set until both
    // flags are true. The local shown limits the message to one opening per routine, and the game
    // quits only when the player accepts it.
    if (loginSuccess && isKickOff && !shown) {
      shown = true;
      ShowMessageTip(kickOffTitle, kickOffMsg, [] {
        Log::D("[Anti] the player was ordered off: the game quits");
        pel::Runtime::Current().RequestQuit();
      });
    }
    co_await pel::WaitSeconds(0.5);
  }
}

// The callback is taken by value so that the coroutine owns it across the wait.
pel::Routine AntiAddictionAgent::ActionDelay(float delay, std::function<void()> callback) {
  co_await pel::WaitSeconds(delay);
  if (callback) callback();
}
