#pragma once
// Fixture for the analytics tests: a fresh runtime whose SDK configuration points at a log
// server peer on loopback, with the network reported up, and helpers that run the real frame
// loop and wait for the client's requests to be answered.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "LogServerPeer.h"
#include "engine/core/Runtime.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/Reachability.h"
#include "sdk/analytics/PelmoraAnalytics.h"
#include "sdk/core/VantuSDK.h"
#include "sdk/core/VantuSDKConfig.h"
#include "support/EngineTest.h"

namespace pel::test {

class AnalyticsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(server_.Start());
    Prepare(server_.Address());
  }
  // The current runtime's configuration points at address; the network reads as up.
  void Prepare(const std::string& address) {
    Reachability::Override(ReachableViaLocalAreaNetwork);
    VantuSDKConfig* cfg = VantuSDKConfig::Instance();
    ASSERT_NE(cfg, nullptr);
    cfg->vantuServerAddress = address;
  }
  // A second run of the game on the same data folder, reporting to address.
  void RestartWith(const std::string& address) {
    Restart();
    Prepare(address);
  }
  PelmoraAnalytics& Client() { return PelmoraAnalytics::Instance(); }

  // Lets the running requests finish without running frames (the game's time stands still).
  void Settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Client().InFlightCount() > 0 && std::chrono::steady_clock::now() < end) {
      Runtime::Current().Service<HttpClient>().Pump();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(Client().InFlightCount(), 0u) << "requests still running";
  }
  // Runs frames, each followed by Settle, so every request is answered in the frame it started.
  void SettledFrames(int n) {
    for (int i = 0; i < n; ++i) {
      Frames(1);
      Settle();
    }
  }
  void SettledSeconds(double seconds) { SettledFrames(static_cast<int>(seconds * 60 + 0.5)); }
  // Names of the stored records ("event" as "event:<eventKey>"), in arrival order.
  std::vector<std::string> StoredNames() const {
    std::vector<std::string> out;
    for (const ReceivedRecord& r : server_.Stored()) {
      std::string n = r.name;
      if (n == "event") {
        const auto at = r.body.find("\"eventKey\":\"");
        if (at != std::string::npos) n += ":" + r.body.substr(at + 12, r.body.find('"', at + 12) - at - 12);
      }
      out.push_back(n);
    }
    return out;
  }

  LogServerPeer server_;
};

}  // namespace pel::test
