/*
 * Exercises the compliance client on the same object and writes what it answers to the log.
 * OnEnable hooks the client's callbacks to the methods here and starts the heartbeat routine;
 * Update refreshes the login flag that the routine reads. A kick-off is the one event that does
 * more than log: it is reported back, shown to the player and followed by a quit request.
 */
#include "debug/TestAntiAddiction.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "kits/compliance/ComplianceClient.h"
#include "kits/compliance/Identity.h"

namespace {
// Looked up at each use and null when the object has no client, so callers test the result.
kits::ComplianceClient* Client(const pel::Component& c) { return c.GetComponent<kits::ComplianceClient>(); }
}  // namespace

void TestAntiAddiction::Reflect(pel::Fields<TestAntiAddiction>& f) {
  f.Method("ContinueBeat", &TestAntiAddiction::ContinueBeat).Method("JudgePay", &TestAntiAddiction::JudgePay);
}

void TestAntiAddiction::OnEnable() {
  // A second enable must not start a second Beat, which would double the heartbeats.
  if (enabledOnce_) return;
  enabledOnce_ = true;
  pel::Debug::Log("======TestAntiAddiction======");
  if (kits::ComplianceClient* client = Client(*this)) {
    // The callbacks belong to the client, so they go through a handle and do nothing once this
    // component is gone.
    const pel::Handle<TestAntiAddiction> self(this);
    client->OnKickOff = [self](const std::string& traceId, const std::string& rule) {
      if (TestAntiAddiction* t = self.get()) t->OnKickOff(traceId, rule);
    };
    client->OnMessage = [self](const std::string& title, const std::string& msg, const std::string& context) {
      if (TestAntiAddiction* t = self.get()) t->OnMessage(title, msg, context);
    };
    client->OnJudgeTime = [self](int duration) {
      if (TestAntiAddiction* t = self.get()) t->OnJudgeTime(duration);
    };
    // The answer to JudgePay: the age band of the logged-in account.
    client->OnPayJudgement = [self](int age, int /*isReal*/) {
      if (TestAntiAddiction* t = self.get()) t->OnJudgePay(age);
    };
  } else {
    pel::Debug::LogError("[Debug] TestAntiAddiction needs the compliance kit's client on its object");
  }
  // Started even without a client; ContinueBeat then finds none and does nothing.
  StartRoutine(Beat());
}

void TestAntiAddiction::Update() { flag = kits::Identity::Current().loginStatus() == kits::LoginStatus::LoggedIn; }

pel::Routine TestAntiAddiction::Beat() {
  for (;;) {
    if (flag) {
      ContinueBeat();
      // The flag is not looked at during the wait, so a logout shows only when the 250 seconds are
      // over.
      co_await pel::WaitSeconds(250);
    } else {
      // Waiting a frame hands control back; without it this loop would spin forever, as only
      // Update can raise the flag.
      co_await pel::NextFrame{};
    }
  }
}

void TestAntiAddiction::OnMessage(const std::string& title, const std::string& msg, const std::string& context) {
  pel::Debug::Log("OnMessage");
  pel::Debug::Log("title:" + title);
  pel::Debug::Log("msg:" + msg);
  pel::Debug::Log("context:" + context);
}

void TestAntiAddiction::OnKickOff(const std::string& traceId, const std::string& ruleName) {
  pel::Debug::Log("OnKickOff");
  pel::Debug::Log("traceId:" + traceId);
  pel::Debug::Log("ruleName:" + ruleName);
  // The report and the notice are handed to the client before the quit is requested, while the
  // game is still running.
  ReportExectuion(traceId, ruleName);
  if (kits::ComplianceClient* client = Client(*this)) client->ShowInfo("用户将被强制下线");
  pel::Runtime::Current().RequestQuit();
}

void TestAntiAddiction::ReportExectuion(const std::string& traceId, const std::string& ruleName) {
  // Wall-clock seconds become whole milliseconds, rounded down: 12.3456 s gives 12345.
  const long long ms = static_cast<long long>(std::floor(pel::Time::WallClock() * 1000.0));
  if (kits::ComplianceClient* client = Client(*this)) client->ReportExecution(traceId, ruleName, ms, "ReportExecution");
}

void TestAntiAddiction::OnJudgeTime(int duration) {
  pel::Debug::Log("OnJudgeTime");
  // Splits seconds into parts: 3725 gives 1 h, then 125 left over gives 2 min, and 3725 % 60 gives
  // 5 s, logged as "1h2min5s".
  pel::Debug::Log("current play time: " + std::to_string(duration / 3600) + "h" + std::to_string(duration % 3600 / 60) +
                  "min" + std::to_string(duration % 60) + "s");
}

void TestAntiAddiction::OnJudgePay(int age) {
  pel::Debug::Log("OnPayAmount");
  pel::Debug::Log("age:" + std::to_string(age));
  // The number is a code for an age band, not an age in years: 1 stands for [0,8), while 8 and 16
  // are the lower ends of theirs. A value without a case of its own is logged as the adult band.
  switch (age) {
    case 1: pel::Debug::Log("user's age is in [0,8)"); break;
    case 8: pel::Debug::Log("user's age is in [8,16)"); break;
    case 16: pel::Debug::Log("user's age is in [16,18)"); break;
    case -1: pel::Debug::Log("user's age is unknown."); break;
    default: pel::Debug::Log("user's age is in more than 18"); break;
  }
}

void TestAntiAddiction::ContinueBeat() {
  if (kits::ComplianceClient* client = Client(*this)) client->ContinueHeartbeat("continue beat", 300);
}

void TestAntiAddiction::JudgePay() {
  // Returns without a result; the answer comes through the OnPayJudgement callback, so OnEnable
  // must have run first for it to be logged.
  if (kits::ComplianceClient* client = Client(*this)) client->JudgePay("");
}
