/*
 * Drives the compliance login and two background loops for the agent object. CheckLogin stores a
 * continuation and, after a short delay, LoginStep either registers a newly made account or logs
 * in with the stored one. A registration goes on through OnUrlResult, and both paths end in
 * LoggedIn, which sets loginSuccess and runs the continuation. The loops start in Awake and poll
 * shared flags: HeartBeat waits for loginSuccess, HeartQuit for loginSuccess and isKickOff
 * together. OnMessage has to store a text before OnKickOff will raise isKickOff.
 */
#include "compliance/AntiAddictionAgent.h"

#include <cmath>
#include <utility>

#include "compliance/AntiAddictionTipPanel.h"
#include "compliance/AntiConst.h"
#include "compliance/AntiMessageTipPanel.h"
#include "compliance/AntiNetworkPanel.h"
#include "compliance/AntiRegisterPanel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "kits/compliance/Identity.h"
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
  // A second call replaces the stored continuation; LoggedIn runs whichever was set last.
  loadSuccess = std::move(callback);
  if (AntiNetworkPanel* p = networkPanel()) p->ShowPanel();
  StartRoutine(ActionDelay(0.1f, [this] { LoginStep(); }));
}

void AntiAddictionAgent::LoginStep() {
  kits::Identity& identity = kits::Identity::Current();
  if (AntiConst::EmailID().empty()) {
    // Both values are stored first and read back for the call, so the registration uses the same
    // pair that OnUrlResult later reads for its login.
    AntiConst::EmailID(AntiConst::GetRandEmailID());
    AntiConst::PwdID(AntiConst::GetRandPwdID(16));
    identity.Register(AntiConst::EmailID(), AntiConst::PwdID(), [](const kits::IdentityResult& r) {
      if (!r.error) Log::D("====Register OK====");
    });
    // The flow goes on when the service asks for the real-name page (OnUrlResult).
    return;
  }
  // The answer can arrive after the agent is gone, so the callback holds a handle and tests it
  // before use. On an error it returns with the network panel still up and the continuation not
  // run.
  pel::Handle<AntiAddictionAgent> self = this;
  identity.Login(AntiConst::EmailID(), AntiConst::PwdID(), [self](const kits::IdentityResult& r) {
    if (!self || r.error) return;
    if (AntiNetworkPanel* p = self->networkPanel()) p->HidePanel();
    self->LoggedIn();
  });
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

// Continues a registration through three nested callbacks: closing the page starts the login, a
// successful login opens the tip, and accepting the tip calls LoggedIn. Time passes between these
// steps, so each callback tests self again. A failed login or an absent tip panel ends the chain
// before LoggedIn.
void AntiAddictionAgent::OnUrlResult(const std::string& url) {
  Log::D("--- OnResult: result:  " + url);
  if (AntiNetworkPanel* p = networkPanel()) p->HidePanel();
  AntiRegisterPanel* panel = registerPanel();
  if (!panel) return;
  pel::Handle<AntiAddictionAgent> self = this;
  panel->OpenPanel(url, [self] {
    if (!self) return;
    kits::Identity::Current().Login(AntiConst::EmailID(), AntiConst::PwdID(), [self](const kits::IdentityResult& r) {
      if (!self || r.error) return;
      AntiAddictionTipPanel* tip = self->tipPanel();
      if (!tip) return;
      tip->OpenPanel([self] {
        if (!self) return;
        if (AntiNetworkPanel* p = self->networkPanel()) p->HidePanel();
        self->LoggedIn();
      });
    });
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
