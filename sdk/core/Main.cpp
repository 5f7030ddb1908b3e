/*
 * Drives the SDK from a scene component: Awake subscribes first and starts the SDK second, so the
 * result cannot be raised before its handler is in place. Reflect publishes the button handlers
 * under text names, which do not follow a renamed method.
 */
#include "sdk/core/Main.h"

#include "engine/core/Debug.h"
#include "sdk/core/AdTypes.h"
#include "sdk/analytics/PelmoraAnalytics.h"
#include "sdk/core/VantuSDK.h"

void Main::Reflect(pel::Fields<Main>& f) {
  f.Method("TraceEvent", &Main::TraceEvent).Method("TraceServer", &Main::TraceServer);
}

void Main::Awake() {
  // The scene's driver owns the init callback: it replaces whatever was subscribed.
  VantuSDK::OnInitCallback->Set([](const SDKInitResult& r) { OnSdkInitCallback(r); });
  VantuSDK::Init();
}

void Main::OnSdkInitCallback(const SDKInitResult& result) {
  if (result.success) pel::Debug::Log("--- UID: " + result.uid);
  else pel::Debug::Log("--- SDK Install Fail ---");
}

void Main::TraceEvent() { VantuSDK::TraceEvent("EventTest", {}); }

void Main::TraceServer() { PelmoraAnalytics::Instance().SendServerTest(); }

