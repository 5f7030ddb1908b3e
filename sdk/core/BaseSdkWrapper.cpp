/*
 * Turns trace data into compact JSON text for log lines and raises the SDK's init callback after a
 * short delay.
 */
#include "sdk/core/BaseSdkWrapper.h"

#include <nlohmann/json.hpp>

std::string BaseSdkWrapper::DataText(const VantuSDK::TraceData& dataDict) {
  if (dataDict.empty()) return "{}";
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const auto& [key, value] : dataDict) j[key] = value;
  // Bytes that are not valid UTF-8 become replacement characters; the default handler would throw
  // out of a log call.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void BaseSdkWrapper::RaiseInitCallbackSoon() {
  VantuSDK::Delay(0.1f, [] {
    if (VantuSDK::OnInitCallback->empty()) return;
    VantuAdSDKRecords::SDKInitResult result;
    result.uid = VantuSDK::GetUserId();
    result.success = true;
    VantuSDK::OnInitCallback->Raise(result);
  });
}
