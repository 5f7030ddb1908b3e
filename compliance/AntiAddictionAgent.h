#pragma once
// The compliance agent, on a persistent object made from the template "AntiAddictionAgent":
// the login flow (a device account made up on first run and registered, the real-name page the
// service asks for, the tip; later runs log straight in), the heartbeat every 250 s while the
// player is logged in, and the kick-off watch every 0.5 s. Its four panels are children of its
// object. Main thread only.
//
// No lost or damaged account leaves the player stuck: a stored e-mail whose password is gone,
// or a login the service refuses outright, is logged and traced (kind "anti", op "new-account")
// and a new device account is made and registered, as on a first run; the service keeps the
// device's play time of the day for it. When the service cannot answer at all, the network
// panel says so and offers a retry.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "kits/compliance/ComplianceClient.h"

class AntiNetworkPanel;
class AntiRegisterPanel;
class AntiAddictionTipPanel;
class AntiMessageTipPanel;

class AntiAddictionAgent : public pel::Component {
 public:
  pel::Handle<kits::ComplianceClient> clientApi;  // authored: the kit's client on the template
  std::function<void()> loadSuccess;
  bool loginSuccess = false;
  std::string kickOffTitle;
  std::string kickOffMsg;
  bool isKickOff = false;

  static void Reflect(pel::Fields<AntiAddictionAgent>& f);

  // Keeps callback, shows the network panel and runs the login step 0.1 s later.
  void CheckLogin(std::function<void()> callback);
  void ShowAntiTip(std::function<void()> resultAction);
  void ShowMessageTip(const std::string& title, const std::string& msg, std::function<void()> resultAction);

  // The panels among the object's active children (null when the template lacks one).
  AntiNetworkPanel* networkPanel() const;
  AntiRegisterPanel* registerPanel() const;
  AntiAddictionTipPanel* tipPanel() const;
  AntiMessageTipPanel* messageTipPanel() const;

  void Awake() override;

  // The account of this run's login, as held in memory (the stored one may not have been kept).
  const std::string& accountEmail() const { return email_; }

 private:
  void LoginStep();
  void LoginWith(bool afterPage);
  void LoginFailed(const std::string& why, bool refused, std::function<void()> retry);
  void NewAccount(const std::string& reason);
  void RegisterAccount();
  void AfterPageLogin();
  void LoggedIn();
  void OnMessage(const std::string& title, const std::string& msg, const std::string& context);
  void OnKickOff(const std::string& traceId, const std::string& ruleName);
  void OnUrlResult(const std::string& url);
  void OnJudgeUser(int age, int isReal);
  void ReportExectuion(const std::string& traceId, const std::string& ruleName);
  pel::Routine HeartBeat();
  pel::Routine HeartQuit();
  pel::Routine ActionDelay(float delay, std::function<void()> callback);

  std::string email_, password_;
  int newAccounts_ = 0;
  bool allowanceTold_ = false;
};
