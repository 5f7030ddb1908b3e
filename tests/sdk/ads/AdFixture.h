#pragma once
// A runtime with the ad facade installed on the stand-in network of tests/resources/ads
// (full fill, 0.5 s loads, no failures; a 5 s interstitial closable after 3 s, a 15 s rewarded
// video closable after 5 s), recording every play result, reward callback and ad event.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/ui/EventSystem.h"
#include "kits/ads/AdNetwork.h"
#include "sdk/ads/VantuAdMediation.h"
#include "sdk/ads/VantuAdSDK.h"
#include "support/EngineTest.h"

namespace pel::test {

// Records the application's focus messages.
class FocusProbe : public Component {
 public:
  std::vector<bool> focus;
  void OnApplicationFocus(bool focused) override { focus.push_back(focused); }
};

class AdTest : public EngineTest {
 protected:
  std::string ResourceArea() override { return "ads"; }

  struct Reward {
    bool success;
    double at;  // game time
  };

  void SetUp() override {
    EngineTest::SetUp();
    VantuAdSDK::OnAdPlayResult->Add([this](const AdPlayResult& r) { results.push_back(r); });
    VantuAdSDK::OnRewardVideoCallback->Add([this](bool s) { rewards.push_back({s, Time::timeAsDouble()}); });
  }

  // Installs the adapter and runs until the first banner, interstitial and rewarded video have
  // loaded (1 s before the first loads, 0.5 s each).
  void InstallAndLoad() {
    VantuAdSDK::Init();
    Seconds(1.6);
  }
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  bool PressClose() { return EventSystem::current()->PressPath(adnet::kCloseButtonPath); }

  // The ad events recorded, as "name:event".
  std::vector<std::string> AdEvents() const {
    std::vector<std::string> out;
    for (const auto& r : trace.OfKind("adevent")) out.push_back(r.Text("name") + ":" + r.Text("event"));
    return out;
  }
  // The network's load requests of one kind ("interstitial", "rewardvideo", "banner").
  int Loads(const std::string& ad) const {
    int n = 0;
    for (const auto& r : trace.OfKind("ad"))
      if (r.Text("op") == "load" && r.Text("ad") == ad) ++n;
    return n;
  }

  ScopedTraceCapture trace;
  std::vector<AdPlayResult> results;
  std::vector<Reward> rewards;
};

}  // namespace pel::test
