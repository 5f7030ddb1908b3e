// Ads switched off ("adWrapper": "stub"): the stub reports no play result, so nothing may wait
// for one. Through the menu and the play scene's own buttons, the music plays after each
// request that would have shown a full-screen ad.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/Manager.h"
#include "monetization/AdsManager.h"
#include "sdk/ads/VantuAdSDK.h"
#include "sdk/ads/VantuAdSDKStub.h"
#include "sdk/core/VantuSDKConfig.h"
#include "services/SoundManager.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

class AdsOff : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Prefs::SetInt("ISPRIVACY", 0);
    VantuSDKConfig* config = VantuSDKConfig::Instance();
    ASSERT_NE(config, nullptr);
    config->adWrapper = "stub";
  }
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  void Press(const std::string& path) {
    ASSERT_TRUE(EventSystem::current()->PressPath(path)) << path;
    Seconds(1);
  }
  bool MusicPlays() {
    AudioSource* music = SoundManager::instance().MusicSource();
    return music && music->isPlaying();
  }
};

TEST_F(AdsOff, RetryHomeNextWithAnInterstitialAndAHintRequestLeaveTheMusicPlaying) {
  ASSERT_TRUE(rt().LoadSceneNow(0));
  Seconds(2);
  ASSERT_EQ(VantuAdSDK::Wrapper(), &VantuAdSDKStub::Instance());
  ASSERT_TRUE(MusicPlays());
  Press("Canvas/Menu/PlayButton");
  ASSERT_NE(Manager::Instance(), nullptr);

  // Two levels skipped: the second Next is an even pass, which asks for an interstitial.
  for (int i = 0; i < 2; ++i) {
    Press("Canvas/SkipButton");
    Press("Canvas/AfterGameUI/Next");
  }
  EXPECT_TRUE(log_->Contains("--- Editor call::[ShowAd]: Interstitial : NextLevel")) << "the request reached the stub";
  EXPECT_TRUE(MusicPlays()) << "after next with an interstitial";

  rt().AdvanceWallClock(120);  // past the interstitials' cool-down
  Press("Canvas/RetryButton");
  EXPECT_TRUE(log_->Contains("--- Editor call::[ShowAd]: Interstitial : Reset"));
  EXPECT_TRUE(MusicPlays()) << "after a retry";

  Press("Canvas/HintButton");
  Press("Canvas/HintPanel/Hint1");
  EXPECT_TRUE(log_->Contains("--- Editor call::[ShowAd]: RewardVideo"));
  EXPECT_TRUE(MusicPlays()) << "after a hint request";

  rt().AdvanceWallClock(120);
  Press("Canvas/HomeButton");
  Seconds(1);
  EXPECT_EQ(rt().activeSceneIndex(), 0);
  EXPECT_TRUE(MusicPlays()) << "after home";
}

}  // namespace
}  // namespace pel::test
