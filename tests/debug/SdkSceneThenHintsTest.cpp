// The SDK test scene (--scene 20) visited in the middle of a run, through the frame loop: its
// own rewarded video reports to its driver, and afterwards a hint chosen in a level still gets
// its video's reward, because the scene listens beside the game instead of in its place.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/Globals.h"
#include "game/flow/Manager.h"
#include "game/hints/HintManager.h"
#include "kits/ads/AdNetwork.h"
#include "monetization/AdsManager.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class SdkSceneThenHints : public EngineTest {
 protected:
  std::string ResourceArea() override { return "debug"; }

  bool Tap(const std::string& path) {
    if (!EventSystem::current()->PressPath(path)) return false;
    Frames(2);
    return true;
  }
  // Plays the rewarded video that is up to its end, closes it and waits for the reward answer.
  void WatchVideo() {
    ASSERT_TRUE(adnet::AdNetwork::IsShowingFullScreen());
    for (int i = 0; i < 60 * 10 && adnet::AdNetwork::FullScreenSeconds() < 2.1f; ++i) Frames(1);
    ASSERT_TRUE(Tap(adnet::kCloseButtonPath));
    Frames(30);
  }
  int HintObjects() {
    int n = 0;
    rt().ForEachObject([&](GameObject* o) {
      if (!o->isDestroyPending() && o->CompareTag(HintManager::_hintTag) && o->transform().parent() &&
          o->transform().parent()->gameObject()->name() == "Hints")
        ++n;
    });
    return n;
  }
};

TEST_F(SdkSceneThenHints, AHintStillPaysAfterTheSdkTestScenePlayedItsOwnVideo) {
  Prefs::SetInt("ISPRIVACY", 0);  // accepted in an earlier run: the menu starts the ads
  ASSERT_TRUE(rt().LoadSceneNow(0));
  adnet::AdNetworkSettings& ads = adnet::AdNetwork::Settings();
  ads.rewardVideoSeconds = 2;
  ads.rewardVideoCloseAfter = 1;
  ads.loadLatencyMin = ads.loadLatencyMax = 0.2f;
  ads.fillRateRewardVideo = 1;
  ads.loadFailRate = ads.playFailRate = ads.showFailRate = 0;
  Frames(150);
  ASSERT_NE(AdsManager::instance(), nullptr);

  ASSERT_TRUE(rt().LoadSceneNow(20));
  Frames(30);
  ASSERT_TRUE(Tap("Canvas/ShowRV"));
  WatchVideo();
  EXPECT_TRUE(log_->Contains("RV Play success! Send the gift!")) << "the scene's own listener heard";

  ASSERT_TRUE(rt().LoadSceneNow(0));
  Frames(30);
  Globals::Instance()->levelIndex = 1;
  ASSERT_TRUE(rt().LoadSceneNow(1));
  Frames(30);
  ASSERT_NE(Manager::Instance(), nullptr);
  ASSERT_TRUE(Tap("Canvas/HintButton"));
  ASSERT_TRUE(Tap("Canvas/HintPanel/Hint1"));
  WatchVideo();
  EXPECT_EQ(HintObjects(), 2) << "the hint the video paid for shows";
}

}  // namespace
}  // namespace pel::test
