#pragma once
// The driver of the SDK test scene: on creation it takes over VantuSDK::OnInitCallback and
// starts the SDK; its handlers, bound to the scene's buttons, run one SDK operation each. Its
// log lines go straight to the log, not through the SDK's Log. The ad operations join once the
// ad facade is in the build.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

struct SDKInitResult;

class Main : public pel::Component {
 public:
  static constexpr const char* TEST_BANNER_SOURCE = "banner_source";
  static constexpr const char* TEST_FV_SOURCE = "fv_source";
  static constexpr const char* TEST_RV_SOURCE = "rv_source";

  void Awake() override;

  // Logs "--- UID: <uid>" on success, "--- SDK Install Fail ---" otherwise.
  static void OnSdkInitCallback(const SDKInitResult& result);
  // VantuSDK::TraceEvent("EventTest") with no data.
  void TraceEvent();
  // The log server's test record (PelmoraAnalytics::SendServerTest).
  void TraceServer();

  static void Reflect(pel::Fields<Main>& f);
};
