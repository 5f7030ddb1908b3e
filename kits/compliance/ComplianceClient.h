#pragma once
// The compliance kit's client component (authored on the object that uses the service): the
// service's events, each holding one handler that setting replaces, and the two calls a game
// makes while it plays. Events arrive on the main thread in the input phase of a frame.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace kits {

class ComplianceClient : public pel::Component {
 public:
  // title, message, context
  std::function<void(const std::string&, const std::string&, const std::string&)> OnMessage;
  // trace id, rule name
  std::function<void(const std::string&, const std::string&)> OnKickOff;
  // the page the player must visit
  std::function<void(const std::string&)> OnUrl;
  // age band, real-name flag
  std::function<void(int, int)> OnPayJudgement;
  // seconds the account has played today (after a login and each heartbeat)
  std::function<void(int)> OnJudgeTime;

  // Tells the service that play goes on for durationSeconds more.
  void ContinueHeartbeat(const std::string& context, int durationSeconds);
  // Acknowledges an executed rule; executionTime in milliseconds since 1970-01-01 UTC.
  void ReportExecution(const std::string& traceId, const std::string& ruleName, long long executionTime,
                       const std::string& context);

  // Asks for the account's pay judgement; the pay-judgement event answers.
  void JudgePay(const std::string& context);
  // The kit's information pop-up.
  void ShowInfo(const std::string& text);

  void Awake() override;
};

}  // namespace kits
