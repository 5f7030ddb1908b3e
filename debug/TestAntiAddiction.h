#pragma once
// A bare test screen that drives the compliance kit by hand: it logs the kit's events, keeps
// the heartbeat going while the player is logged in, and obeys a kick-off by reporting it and
// quitting. Sits on the same object as the kit's client component.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Routine.h"

class TestAntiAddiction : public pel::Component {
 public:
  bool flag = false;  // the kit reports the player logged in (not anonymously)

  void OnMessage(const std::string& title, const std::string& msg, const std::string& context);
  void OnKickOff(const std::string& traceId, const std::string& ruleName);
  void ReportExectuion(const std::string& traceId, const std::string& ruleName);
  void OnJudgeTime(int duration);
  void OnJudgePay(int age);
  void ContinueBeat();
  // Asks the kit for the pay judgement; OnJudgePay logs the answer.
  void JudgePay();

  static void Reflect(pel::Fields<TestAntiAddiction>& f);
  void OnEnable() override;
  void Update() override;

 private:
  pel::Routine Beat();
  bool enabledOnce_ = false;
};
