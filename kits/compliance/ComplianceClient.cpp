#include "kits/compliance/ComplianceClient.h"

#include "kits/compliance/Identity.h"

namespace kits {

void ComplianceClient::Awake() { Identity::Current().AttachClient(this); }

void ComplianceClient::ContinueHeartbeat(const std::string& context, int durationSeconds) {
  Identity::Current().ContinueHeartbeat(context, durationSeconds);
}

void ComplianceClient::ReportExecution(const std::string& traceId, const std::string& ruleName, long long executionTime,
                                       const std::string& context) {
  Identity::Current().ReportExecution(traceId, ruleName, executionTime, context);
}

void ComplianceClient::JudgePay(const std::string& context) { Identity::Current().JudgePay(context); }

void ComplianceClient::ShowInfo(const std::string& text) { Identity::Current().ShowInfo(text); }

}  // namespace kits
