#pragma once
// The compliance agent, on a persistent object made from the template "AntiAddictionAgent":
// the login flow (a device account made up on first run and registered, the real-name page the
// service asks for, the tip; later runs log straight in), the heartbeat every 250 s while the
// player is logged in, and the kick-off watch every 0.5 s. Its four panels are children of its
// object. Main thread only.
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

 private:
  void LoginStep();
  void LoggedIn();
  void OnMessage(const std::string& title, const std::string& msg, const std::string& context);
  void OnKickOff(const std::string& traceId, const std::string& ruleName);
  void OnUrlResult(const std::string& url);
  void OnJudgeUser(int age, int isReal);
  void ReportExectuion(const std::string& traceId, const std::string& ruleName);
  pel::Routine HeartBeat();
  pel::Routine HeartQuit();
  pel::Routine ActionDelay(float delay, std::function<void()> callback);
};
